// libFuzzer target for address building and the query's form encoding. For any query text,
// every address of every engine parses strictly, keeps its scheme, host and path, and each of
// its query slots decodes back to exactly the query text's bytes.
//
// The first input byte picks how the rest becomes a query: UTF-8 (invalid sequences included),
// or raw UTF-16 (lone surrogates included), as a pasted text can hold either.

#include "runtime/text.h"
#include "runtime/viewaddress.h"
#include "search/enginetable.h"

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
    const QUrl head = QUrl::fromEncoded(QByteArray(shape.head.data(), qsizetype(shape.head.size())), QUrl::StrictMode);
    if (url.scheme() != head.scheme() || url.host() != head.host() || url.path() != head.path() || url.port() != -1
        || url.hasFragment() || !url.userInfo().isEmpty())
        fail("scheme, host or path changed", address);

    // Walk the address as built: the head, then per slot the encoded query and the fixed text after it.
    const QByteArray wire = url.toEncoded();
    const QByteArray headWire = requestUrl(Text(shape.head.data(), qsizetype(shape.head.size()))).toEncoded();
    if (!wire.startsWith(headWire))
        fail("head changed", address);
    qsizetype position = headWire.size();
    for (int slot = 0; slot < shape.querySlots; ++slot) {
        // The fixed text right after a slot, up to its first '&', is part of the slot's value.
        const std::string_view after = shape.after[std::size_t(slot)];
        const std::string_view glued = after.substr(0, after.find('&'));
        const QByteArray value = slotValue(wire, position);
        if (formDecode(value) != query + formDecode(QByteArrayView(glued.data(), qsizetype(glued.size()))))
            fail("query slot does not decode back to the query", address);
        position += value.size();
        if (slot + 1 < shape.querySlots) {
            const std::string_view key = after.substr(glued.size());
            if (!wire.mid(position).startsWith(QByteArrayView(key.data(), qsizetype(key.size()))))
                fail("fixed piece between slots changed", address);
            position += qsizetype(key.size());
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
        const search::EngineRow &row = search::kEngineTable[std::size_t(tab)];
        check(row.webSearch, search::webSearchAddress(tab, query), query);
        check(row.imageSearch, search::imageSearchAddress(tab, query), query);
    }
    return 0;
}
