#pragma once
// What the web engine's page processes print on the terminal they share with the program. Each
// of them, once in its sandbox, starts fontconfig, which cannot read its configuration there
// (the sandbox hides /etc/fonts), says so in a line and falls back to its built-in one: a line
// for every page, which the user can do nothing about. The page processes are all forked from
// one process of the web engine's, started with it: while the web engine starts, the program's
// stderr is a pipe, which that process keeps; what comes through it goes on to the terminal, but
// that line.

namespace tarnivo {

class PageProcessOutput final
{
public:
    // From now on, processes the web engine starts write into the pipe.
    PageProcessOutput();
    // The program's own stderr is the terminal again.
    ~PageProcessOutput();

    PageProcessOutput(const PageProcessOutput &) = delete;
    PageProcessOutput &operator=(const PageProcessOutput &) = delete;

private:
    int m_terminal = -1; // the program's stderr, kept while the pipe stands in for it
};

} // namespace tarnivo
