// libFuzzer target for the engine file's address templates with a query. For any template the
// check accepts and any query, the address parses strictly, keeps the scheme, host, port and user
// of the template, and has as many path segments, parameters and "=" and as much of a fragment as
// with an empty query: no query changes the address outside its placeholders.
//
// The first input byte says how the rest is read: bit 0 the query's encoding (UTF-8 or GBK), bit 1
// the query as raw UTF-16 (lone surrogates included) instead of UTF-8, bit 2 "http://" put before
// the template. The rest is the template, a newline, then the query.

#include "runtime/text.h"
#include "runtime/viewaddress.h"
#include "search/enginefile.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

using namespace tarnivo;
using namespace tarnivo::search;

namespace {

[[noreturn]] void fail(const char *what, const QString &address, const QByteArray &joined)
{
    std::fprintf(stderr, "property broken: %s\ntemplate: %s\naddress: %s\n", what,
                 address.toUtf8().left(400).constData(), joined.left(400).constData());
    std::abort();
}

QUrl filled(const AddressTemplate &pattern, QueryEncoding encoding, const Text &query, QByteArray &joined)
{
    joined = joinAddress(pattern, QList<Text>(pattern.querySlots(), query), encoding);
    return requestUrl(joined);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype newline = rest.indexOf('\n');
    QString address = QString::fromUtf8(newline < 0 ? rest : rest.left(newline));
    if (data[0] & 4)
        address.prepend(QLatin1String("http://"));
    const QByteArray queryBytes = newline < 0 ? QByteArray() : rest.mid(newline + 1);
    const QString queryText = data[0] & 2
        ? QString(reinterpret_cast<const QChar *>(queryBytes.constData()), queryBytes.size() / 2)
        : QString::fromUtf8(queryBytes);
    const QueryEncoding encoding = data[0] & 1 ? QueryEncoding::Utf8 : QueryEncoding::Gbk;

    if (!templateProblem(address).isEmpty())
        return 0;
    const AddressTemplate pattern{address.toStdString()};
    if (pattern.querySlots() < 1)
        fail("accepted without a query slot", address, {});
    QByteArray emptyJoined;
    const QUrl empty = filled(pattern, encoding, Text(), emptyJoined);
    if (!empty.isValid())
        fail("accepted, but invalid with an empty query", address, emptyJoined);
    QByteArray joined;
    const QUrl url = filled(pattern, encoding, toText(queryText), joined);
    if (!url.isValid())
        fail("invalid address", address, joined);
    if (url.scheme() != empty.scheme() || url.host() != empty.host() || url.port() != empty.port()
        || url.userInfo() != empty.userInfo())
        fail("scheme, host, port or user changed", address, joined);
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray emptyPath = empty.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray emptyQuery = empty.query(QUrl::FullyEncoded).toLatin1();
    if (path.count('/') != emptyPath.count('/') || url.hasQuery() != empty.hasQuery()
        || query.count('&') != emptyQuery.count('&') || query.count('=') != emptyQuery.count('=')
        || query.count(';') != emptyQuery.count(';') || url.hasFragment() != empty.hasFragment())
        fail("the query changed the address outside its slots", address, joined);
    return 0;
}
