#pragma once
// An engine's addresses for one query, joined as the search commands join them: the query box is
// read once for each slot and gives the same text each time.

#include "search/engines.h"

#include <QList>

namespace tarnivo::testing {

inline Text withEverySlot(const search::AddressTemplate &address, search::QueryEncoding encoding, const Text &query)
{
    return search::joinAddress(address, QList<Text>(address.querySlots(), query), encoding);
}

inline Text webSearchOf(const search::Engine &engine, const Text &query)
{
    return withEverySlot(engine.webSearch, engine.encoding, query);
}

inline Text imageSearchOf(const search::Engine &engine, const Text &query)
{
    return withEverySlot(engine.imageSearch, engine.encoding, query);
}

} // namespace tarnivo::testing
