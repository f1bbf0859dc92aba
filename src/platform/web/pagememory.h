#pragma once
// What a page's process may take of the machine's memory: its private writable memory (the
// kernel's data limit, RLIMIT_DATA, which counts the JavaScript heap and typed arrays alike) is
// bounded as soon as the process is known. A page that reaches the bound gets allocation errors,
// or its process ends; the program and the other pages go on.
//
// What the web engine keeps for pages in the program's own process (the contents of their blobs,
// up to 2 GiB for them all in Chromium, which offers no setting for it) is bounded by watching
// that process: once it holds most of its own bound, even after its allocator has given back what
// it kept unused, the page whose process has been busiest since it began to grow is ended, which
// frees what the web engine kept for it.

#include <QtGlobal>

#include <functional>

class QUrl;
class QWebEnginePage;

namespace tarnivo {

// The bound: a quarter of the machine's memory, at most 2 GiB and at least 512 MiB.
quint64 pageMemoryBound();

// What the program's own process may hold, the web engine's keeping for pages included: an eighth
// of the machine's memory, at most 1 GiB and at least 512 MiB.
quint64 ownMemoryBound();

// Sets the bound on the process; false when the system refused.
bool boundPageMemory(qint64 process);

// The page is about to load `address`, given by the program: one long enough that the web engine
// takes hundreds of MiB in the program's process to load it (the addresses of a pasted megabyte of
// text) has no page blamed for what the program holds until the load is done.
void excuseLongAddress(QWebEnginePage *page, const QUrl &address);

// Sets it on every process the page is given, as soon as the page learns of it, and has `end` end
// the page's process should the program's own process come to hold too much for the pages.
void boundPageMemory(QWebEnginePage *page, std::function<void()> end);

} // namespace tarnivo
