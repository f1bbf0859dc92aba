#pragma once
// The engine model: for each engine tab its caption, its web-search and image-search address
// templates and how the query goes into them. The defined engines (enginetable.h) and an engine
// file's groups (enginefile.h) are both written this way; the engines in effect are the defined
// ones unless an engine file replaced some of them. They are put in effect once at start, before
// the main window is made, and the search commands and the main window's captions read them.

#include "runtime/text.h"
#include "ui/enginetabs.h"

#include <QByteArrayView>
#include <QList>

#include <array>
#include <span>
#include <string>

namespace tarnivo::search {

using ui::kEngineCount;
using ui::kTabCount;

// Where the query goes in an address template.
inline constexpr char kSearchTermsPlaceholder[] = "{searchTerms}";

// Which bytes of the query text are form-encoded into an address: its GB18030 bytes, as every
// defined engine takes it, or its UTF-8 bytes.
enum class QueryEncoding {
    Gbk,
    Utf8,
};

// An address with a query slot at each placeholder; everything else is fixed text that goes into
// the address byte for byte (already percent-encoded where the defined table has non-ASCII text).
struct AddressTemplate {
    std::string text; // UTF-8; empty: no such address

    // The fixed pieces around the slots: pieces[0], Q, pieces[1], ... Q, pieces[n]; none without
    // a slot.
    QList<QByteArray> pieces() const;
    int querySlots() const;
    friend bool operator==(const AddressTemplate &, const AddressTemplate &) = default;
};

struct Engine {
    std::string caption; // UTF-8, as on the tab and in the 页面 menu
    AddressTemplate webSearch;
    AddressTemplate imageSearch;
    QueryEncoding encoding = QueryEncoding::Gbk;
    friend bool operator==(const Engine &, const Engine &) = default;
};

// Tabs 0 .. 8.
using Engines = std::array<Engine, kEngineCount>;

// A query text as the engines' own search forms send it: ASCII letters, digits and "*-._" stay,
// a space becomes "+", every other byte becomes "%XX". A query put in raw would let "&", "=",
// "#", "+" and "%" change the address, and its bytes above 127 would not survive the request.
Text formEncode(QByteArrayView query);

// The template's pieces joined, the i-th query text encoded as named in the i-th slot and then
// form-encoded. It takes one query per slot: a template without slots, or a different count of
// queries, gives an empty text.
Text joinAddress(const AddressTemplate &address, std::span<const Text> queries, QueryEncoding encoding);

// The defined engines until something else is put in effect.
const Engines &enginesInEffect();
void putInEffect(const Engines &engines);

// The engines' captions in tab order, as the main window's tab strip and 页面 menu name them.
std::array<std::string, kEngineCount> captionsOf(const Engines &engines);

} // namespace tarnivo::search
