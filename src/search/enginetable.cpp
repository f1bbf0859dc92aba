#include "search/enginetable.h"

#include "search/engines.h"

namespace tarnivo::search {

namespace {

constexpr bool standsAsItIs(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '*'
        || byte == '-' || byte == '.' || byte == '_';
}

Text fromView(std::string_view bytes)
{
    return Text(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

Text joinWithEverySlot(const AddressTemplate &address, const Text &query)
{
    const std::array<Text, 2> queries{query, query};
    return joinAddress(address, std::span(queries).first(static_cast<std::size_t>(address.querySlots)));
}

} // namespace

const EngineRow *engineRow(int tab)
{
    if (tab < 0 || tab >= kTabCount)
        return nullptr;
    return &kEngineTable[static_cast<std::size_t>(tab)];
}

Text formEncode(QByteArrayView query)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    // Written through a pointer into room for the longest result: a pasted query can be megabytes
    // long, and it is encoded once per address.
    Text encoded(query.size() * 3, Qt::Uninitialized);
    char *out = encoded.data();
    for (char character : query) {
        const auto byte = static_cast<unsigned char>(character);
        if (standsAsItIs(byte)) {
            *out++ = character;
        } else if (byte == ' ') {
            *out++ = '+';
        } else {
            *out++ = '%';
            *out++ = hexDigits[byte >> 4];
            *out++ = hexDigits[byte & 0x0f];
        }
    }
    encoded.truncate(out - encoded.constData());
    return encoded;
}

Text joinAddress(const AddressTemplate &address, std::span<const Text> queries)
{
    return joinPattern(definedPattern(address), queries, QueryEncoding::Gbk);
}

Text webSearchAddress(int tab, const Text &query)
{
    const EngineRow *row = engineRow(tab);
    return row ? joinWithEverySlot(row->webSearch, query) : Text();
}

Text imageSearchAddress(int tab, const Text &query)
{
    const EngineRow *row = engineRow(tab);
    return row ? joinWithEverySlot(row->imageSearch, query) : Text();
}

Text homePageAddress()
{
    return fromView(kHomePage);
}

Text advertPageAddress()
{
    return fromView(kAdvertPage);
}

} // namespace tarnivo::search
