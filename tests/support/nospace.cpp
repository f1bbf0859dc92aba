// libtarnivo_nospace.so, preloaded (LD_PRELOAD): every file system says it has no room left, and
// takes whatever is written all the same, as FUSE and network file systems often report. Only the
// free-space figures change; what the call itself says stands.

#include <dlfcn.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace {

// RTLD_NEXT looks for the symbol in the libraries after this one. A plain call by name would find
// the replacement below again and recurse without end.
template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A template because the statvfs and statfs structures are unrelated types that share these two
// field names. A failed call leaves the figures untouched.
template <typename Figures>
int withoutRoom(int result, Figures *figures)
{
    if (result == 0 && figures) {
        figures->f_bfree = 0;
        figures->f_bavail = 0;
    }
    // The result goes back unchanged, so the caller still sees the real call's failures.
    return result;
}

} // namespace

extern "C" {

int statvfs(const char *path, struct statvfs *figures) noexcept
{
    // The static local makes the lookup happen once, on the first call, and C++ makes that
    // initialization thread-safe.
    static const auto real = next<int (*)(const char *, struct statvfs *)>("statvfs");
    return withoutRoom(real(path, figures), figures);
}

// Programs built for large files call the 64-bit names, which have structures of their own, so
// each variant needs its own replacement.
int statvfs64(const char *path, struct statvfs64 *figures) noexcept
{
    static const auto real = next<int (*)(const char *, struct statvfs64 *)>("statvfs64");
    return withoutRoom(real(path, figures), figures);
}

int fstatvfs(int descriptor, struct statvfs *figures) noexcept
{
    static const auto real = next<int (*)(int, struct statvfs *)>("fstatvfs");
    return withoutRoom(real(descriptor, figures), figures);
}

int fstatvfs64(int descriptor, struct statvfs64 *figures) noexcept
{
    static const auto real = next<int (*)(int, struct statvfs64 *)>("fstatvfs64");
    return withoutRoom(real(descriptor, figures), figures);
}

// The statfs family is a separate entry into the same information and would otherwise still report
// the real free space.
int statfs(const char *path, struct statfs *figures) noexcept
{
    static const auto real = next<int (*)(const char *, struct statfs *)>("statfs");
    return withoutRoom(real(path, figures), figures);
}

int statfs64(const char *path, struct statfs64 *figures) noexcept
{
    static const auto real = next<int (*)(const char *, struct statfs64 *)>("statfs64");
    return withoutRoom(real(path, figures), figures);
}

int fstatfs(int descriptor, struct statfs *figures) noexcept
{
    static const auto real = next<int (*)(int, struct statfs *)>("fstatfs");
    return withoutRoom(real(descriptor, figures), figures);
}

int fstatfs64(int descriptor, struct statfs64 *figures) noexcept
{
    static const auto real = next<int (*)(int, struct statfs64 *)>("fstatfs64");
    return withoutRoom(real(descriptor, figures), figures);
}
}
