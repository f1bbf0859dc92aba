/*
 * Builds address patterns from the fixed table, joins them with query texts and keeps the one set
 * of engines in effect. That set starts as a copy of the defined engines, and a later call
 * replaces it whole.
 */
#include "search/engines.h"

namespace tarnivo::search {

namespace {

QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

Engines &inEffect()
{
    static Engines engines = definedEngines();
    return engines;
}

} // namespace

AddressPattern definedPattern(const AddressTemplate &address)
{
    AddressPattern pattern;
    if (address.querySlots == 0)
        return pattern;
    pattern.pieces.append(bytes(address.head));
    // A template has room for two texts after its head, so querySlots may be at most 2; two slots
    // give three pieces.
    for (int slot = 0; slot < address.querySlots; ++slot)
        pattern.pieces.append(bytes(address.after[std::size_t(slot)]));
    return pattern;
}

Engines definedEngines()
{
    Engines engines;
    for (std::size_t tab = 0; tab < engines.size(); ++tab) {
        const EngineRow &row = kEngineTable[tab];
        engines[tab] = {std::string(row.caption), definedPattern(row.webSearch), definedPattern(row.imageSearch),
                        QueryEncoding::Gbk};
    }
    return engines;
}

Text joinPattern(const AddressPattern &address, std::span<const Text> queries, QueryEncoding encoding)
{
    const int slotCount = address.querySlots();
    // This check also guards the indexing of pieces below.
    if (slotCount == 0 || queries.size() != std::size_t(slotCount))
        return {};
    QList<Text> encoded;
    qsizetype total = 0;
    for (const Text &query : queries) {
        // A query is already GBK text, so only UTF-8 needs a conversion before the escaping.
        encoded.append(formEncode(encoding == QueryEncoding::Utf8 ? fromText(query).toUtf8() : query));
        total += encoded.last().size();
    }
    for (const QByteArray &piece : address.pieces)
        total += piece.size();
    Text joined;
    joined.reserve(total);
    joined.append(address.pieces[0]);
    for (int slot = 0; slot < slotCount; ++slot) {
        joined.append(encoded[slot]);
        joined.append(address.pieces[slot + 1]);
    }
    return joined;
}

const Engines &enginesInEffect()
{
    return inEffect();
}

void putInEffect(const Engines &engines)
{
    // Assigned in place, so references from enginesInEffect stay valid and see the new engines.
    inEffect() = engines;
}

} // namespace tarnivo::search
