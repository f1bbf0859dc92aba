/*
 * Makes search addresses from the fixed table alone, whatever engines are in effect. A tab picks
 * its row, the row's template becomes a pattern, and joinPattern fills it.
 */
#include "search/enginetable.h"

#include "search/engines.h"

namespace tarnivo::search {

namespace {

Text fromView(std::string_view bytes)
{
    return Text(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

Text joinWithEverySlot(const AddressTemplate &address, const Text &query)
{
    // Two copies cover the largest template; only as many as it has slots are passed on, since
    // joinPattern refuses any other count.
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

// Spaces are left alone until a real '+' has become %2B, so the two stay distinct: "a b+c~" gives
// "a+b%2Bc%7E".
Text formEncode(QByteArrayView query)
{
    // What an address leaves unreserved stands, '~' excepted, and '*' with it; a space is '+'.
    return query.toByteArray().toPercentEncoding("* ", "~").replace(' ', '+');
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
