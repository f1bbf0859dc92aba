#pragma once
// What a page's process may take of the machine's memory: its private writable memory (the
// kernel's data limit, RLIMIT_DATA, which counts the JavaScript heap and typed arrays alike) is
// bounded as soon as the process is known. A page that reaches the bound gets allocation errors,
// or its process ends; the program and the other pages go on.

#include <QtGlobal>

class QWebEnginePage;

namespace tarnivo {

// The bound: a quarter of the machine's memory, at most 2 GiB and at least 512 MiB.
quint64 pageMemoryBound();

// Sets the bound on the process; false when the system refused.
bool boundPageMemory(qint64 process);

// Sets it on every process the page is given, as soon as the page learns of it.
void boundPageMemory(QWebEnginePage *page);

} // namespace tarnivo
