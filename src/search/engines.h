#pragma once
// The engines in effect: for each engine tab its caption, its two address patterns and how the
// query goes into them. They are the defined table (enginetable.h) unless an engine file
// (enginefile.h) replaced some of it; they are put in effect once at start, before the main window
// is made, and the search commands and the main window's captions read them.

#include "search/enginetable.h"

#include <QList>

#include <array>
#include <string>

namespace tarnivo::search {

// Which bytes of the query text are form-encoded into an address: its GB18030 bytes, as every
// defined engine takes it, or its UTF-8 bytes.
enum class QueryEncoding {
    Gbk,
    Utf8,
};

// An address as fixed pieces with a query slot between each two: pieces[0], Q, pieces[1], ... Q,
// pieces[n]. The fixed pieces go into the address byte for byte.
struct AddressPattern {
    QList<QByteArray> pieces; // none: no such address
    int querySlots() const { return pieces.isEmpty() ? 0 : int(pieces.size() - 1); }
    friend bool operator==(const AddressPattern &, const AddressPattern &) = default;
};

struct Engine {
    std::string caption; // UTF-8, as on the tab and in the 页面 menu
    AddressPattern webSearch;
    AddressPattern imageSearch;
    QueryEncoding encoding = QueryEncoding::Gbk;
    friend bool operator==(const Engine &, const Engine &) = default;
};

// Tabs 0 .. 8.
using Engines = std::array<Engine, kEngineCount>;

AddressPattern definedPattern(const AddressTemplate &address);
Engines definedEngines();

// The pattern's pieces joined, the i-th query text encoded as named in the i-th slot and then
// form-encoded (formEncode). It takes one query per slot: a pattern without slots, or a different
// count of queries, gives an empty text.
Text joinPattern(const AddressPattern &address, std::span<const Text> queries, QueryEncoding encoding);

// The defined engines until something else is put in effect.
const Engines &enginesInEffect();
void putInEffect(const Engines &engines);

} // namespace tarnivo::search
