// libFuzzer target for address building and the query's form encoding. For any query text,
// every address of every engine parses strictly, keeps its scheme, host and path, and each of
// its query slots decodes back to exactly the query text's bytes.
//
// The first input byte picks how the rest becomes a query: UTF-8 (invalid sequences included),
// or raw UTF-16 (lone surrogates included), as a pasted text can hold either.

#include "runtime/text.h"
#include "runtime/viewaddress.h"
#include "search/enginetable.h"

#include "engineaddress.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

using namespace tarnivo;

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &address)
{
    std::fprintf(stderr, "property broken: %s\naddress: %s\n", what, address.left(400).constData());
    std::abort();
}

QByteArray formDecode(QByteArrayView value)
{
    QByteArray plus = value.toByteArray();
    plus.replace('+', ' ');
    return QByteArray::fromPercentEncoding(plus);
}

// The value of the slot whose key ends the given fixed text ("...&word="), cut where the next
// parameter starts.
QByteArray slotValue(const QByteArray &query, qsizetype start)
{
    const qsizetype end = query.indexOf('&', start);
    return query.mid(start, end < 0 ? -1 : end - start);
}

void check(const search::AddressTemplate &shape, const Text &address, const Text &query)
{
    const QUrl url = requestUrl(address);
    if (!url.isValid())
        fail("invalid address", address);
    const QList<QByteArray> pieces = shape.pieces();
    const QUrl head = QUrl::fromEncoded(pieces[0], QUrl::StrictMode);
    if (url.scheme() != head.scheme() || url.host() != head.host() || url.path() != head.path() || url.port() != -1
        || url.hasFragment() || !url.userInfo().isEmpty())
        fail("scheme, host or path changed", address);

    // Walk the address as built: the head, then per slot the encoded query and the fixed text after it.
    const QByteArray wire = url.toEncoded();
    const QByteArray headWire = requestUrl(pieces[0]).toEncoded();
    if (!wire.startsWith(headWire))
        fail("head changed", address);
    qsizetype position = headWire.size();
    const qsizetype slotCount = pieces.size() - 1;
    for (qsizetype slot = 0; slot < slotCount; ++slot) {
        // The fixed text right after a slot, up to its first '&', is part of the slot's value.
        const QByteArray &after = pieces[slot + 1];
        const QByteArray glued = after.left(after.indexOf('&')); // all of it without one
        const QByteArray value = slotValue(wire, position);
        if (formDecode(value) != query + formDecode(glued))
            fail("query slot does not decode back to the query", address);
        position += value.size();
        if (slot + 1 < slotCount) {
            const QByteArray key = after.mid(glued.size());
            if (!wire.mid(position).startsWith(key))
                fail("fixed piece between slots changed", address);
            position += key.size();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    QString text;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    if (data[0] & 1)
        text = QString(reinterpret_cast<const QChar *>(bytes), qsizetype((size - 1) / 2));
    else
        text = QString::fromUtf8(bytes, qsizetype(size - 1));
    const Text query = toText(text);

    for (int tab = 0; tab < search::kEngineCount; ++tab) {
        const search::Engine &engine = search::definedEngines()[std::size_t(tab)];
        check(engine.webSearch, testing::webSearchOf(engine, query), query);
        check(engine.imageSearch, testing::imageSearchOf(engine, query), query);
    }
    return 0;
}
