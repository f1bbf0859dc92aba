/*
 * Cuts address templates at their placeholders, form-encodes queries and joins the two into
 * addresses, and holds the one engine set that searches read. A caller asks querySlots() how many
 * queries to supply, then passes that many to joinAddress(). putInEffect() overwrites the shared
 * set without a lock.
 */
#include "search/engines.h"

#include "search/enginetable.h"

namespace tarnivo::search {

namespace {

Engines &inEffect()
{
    // Built at the first call, so it doesn't depend on the initialisation order of other sources'
    // globals.
    static Engines engines = definedEngines();
    return engines;
}

} // namespace

QList<QByteArray> AddressTemplate::pieces() const
{
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    const QByteArrayView placeholder(kSearchTermsPlaceholder);
    QList<QByteArray> found;
    qsizetype start = 0;
    for (qsizetype at; (at = bytes.indexOf(placeholder, start)) >= 0; start = at + placeholder.size())
        found.append(bytes.sliced(start, at - start).toByteArray());
    // The tail is added even when empty, so n slots give n + 1 pieces: "a={searchTerms}" gives
    // "a=" and "".
    if (!found.isEmpty())
        found.append(bytes.sliced(start).toByteArray());
    return found;
}

int AddressTemplate::querySlots() const
{
    const qsizetype pieceCount = pieces().size();
    return pieceCount == 0 ? 0 : int(pieceCount - 1);
}

// Spaces are spared from encoding and replaced last, when a typed '+' is already "%2B": "a b+c"
// gives "a+b%2Bc".
Text formEncode(QByteArrayView query)
{
    // What an address leaves unreserved stands, '~' excepted, and '*' with it; a space is '+'.
    return query.toByteArray().toPercentEncoding("* ", "~").replace(' ', '+');
}

Text joinAddress(const AddressTemplate &address, std::span<const Text> queries, QueryEncoding encoding)
{
    const QList<QByteArray> pieces = address.pieces();
    const auto slotCount = std::size_t(pieces.isEmpty() ? 0 : pieces.size() - 1);
    // Also keeps pieces[0] below from being read on an empty list.
    if (slotCount == 0 || queries.size() != slotCount)
        return {};
    QList<Text> encoded;
    qsizetype total = 0;
    for (const Text &query : queries) {
        // Query texts arrive as GB18030 bytes, so only UTF-8 engines need converting.
        encoded.append(formEncode(encoding == QueryEncoding::Utf8 ? fromText(query).toUtf8() : query));
        total += encoded.last().size();
    }
    for (const QByteArray &piece : pieces)
        total += piece.size();
    Text joined;
    joined.reserve(total);
    joined.append(pieces[0]);
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        joined.append(encoded[qsizetype(slot)]);
        joined.append(pieces[qsizetype(slot + 1)]);
    }
    return joined;
}

const Engines &enginesInEffect()
{
    return inEffect();
}

void putInEffect(const Engines &engines)
{
    inEffect() = engines;
}

std::array<std::string, kEngineCount> captionsOf(const Engines &engines)
{
    std::array<std::string, kEngineCount> captions;
    for (std::size_t tab = 0; tab < captions.size(); ++tab)
        captions[tab] = engines[tab].caption;
    return captions;
}

} // namespace tarnivo::search
