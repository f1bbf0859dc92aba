#pragma once
// Every view's process and its channels take descriptors, and the kernel grows a process's
// descriptor table as it fills. Grown while other threads run, it first waits for them all to pass
// a quiescent point, which stalls the main thread in the middle of the first search (the README
// gives the time measured). Grown once at start, while the program has one thread, it costs
// nothing and never shrinks.

namespace tarnivo {

// Grows the descriptor table to its size for the program's run; call while the program has one thread.
void reserveDescriptorTable();

} // namespace tarnivo
