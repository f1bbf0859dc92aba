#!/usr/bin/env bash
# Runs a command of this checkout (by default the README's test command, tools/test.sh) on a
# pristine Debian 12 or 13, as a new machine would: a root made by `debootstrap --variant=minbase`
# of that release, nothing else installed. Every run unpacks a fresh copy of that root, copies the
# checkout in (tracked files and uncommitted changes, no build directories), mounts what a desktop
# program and Chromium need, and runs the command there as root. Its exit code is passed through;
# the mounts and the copy are gone afterwards, however the run ends.
#
# The pristine root is kept as a tarball between runs (TARNIVO_FRESH_ROOT_CACHE, by default
# /var/cache/tarnivo), one for each release, and made again when it is missing or broken. The
# mirror is the one this machine's apt sources name for the release; where they name none for it
# (a Debian 12 machine that lists only bookworm), the release's own suite on the mirror they name
# for another Debian suite. apt inside the root downloads into this machine's
# /var/cache/apt/archives (only downloaded .deb files, checked by apt against the root's own
# package lists; nothing of this machine's installed system goes in); --no-apt-cache turns
# that off.
#
# Usage: tools/fresh-root.sh [--release 12|13] [--no-apt-cache] [--rebuild] [-- COMMAND...]
# (--release 12 by default; bookworm and trixie name them too)
set -euo pipefail

checkout=$(cd "$(dirname "$0")/.." && pwd)
apt_cache=yes rebuild=no suite=bookworm
usage() { echo "usage: $0 [--release 12|13] [--no-apt-cache] [--rebuild] [-- COMMAND...]" >&2; exit 2; }
while [ $# -gt 0 ]; do
    case $1 in
        --release)
            [ $# -ge 2 ] || usage
            case $2 in
                12 | bookworm) suite=bookworm ;;
                13 | trixie) suite=trixie ;;
                *) usage ;;
            esac
            shift ;;
        --no-apt-cache) apt_cache=no ;;
        --rebuild) rebuild=yes ;;
        --) shift; break ;;
        *) usage ;;
    esac
    shift
done
[ $# -gt 0 ] || set -- tools/test.sh

if [ "$(id -u)" -ne 0 ]; then
    options=(--release "$suite")
    [ $apt_cache = yes ] || options+=(--no-apt-cache)
    [ $rebuild = no ] || options+=(--rebuild)
    exec sudo --preserve-env=TARNIVO_FRESH_ROOT_CACHE,TARNIVO_JOBS,TARNIVO_FUZZ_SECONDS \
        "$0" "${options[@]}" -- "$@"
fi

. "$checkout/tools/setup.sh"
tarnivo_install_missing "${TARNIVO_FRESH_ROOT_PACKAGES[@]}"

cache_dir=${TARNIVO_FRESH_ROOT_CACHE:-/var/cache/tarnivo}
tarball=$cache_dir/debian-$suite-minbase-$(dpkg --print-architecture).tar.gz

# The first Debian mirror this machine's apt sources name for a suite itself (not -updates or
# -security), from one-line .list files and deb822 .sources files alike.
find_mirror() {
    local suite=$1 file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            $1 == "deb" {
                i = 2
                if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                if ($(i + 1) == suite) { print $i; exit }
            }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # Paragraphs are separated by blank lines; a paragraph may list several URIs and suites.
        awk -v suite="$suite" '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && enabled != "no" && (" " suites " ") ~ (" " suite " ") && uris != "") {
                    split(uris, u, " "); print u[1]; found = 1
                }
                types = ""; suites = ""; uris = ""; enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); if (found) exit; next }
            {
                key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
                if (key == "types") types = $0
                else if (key == "uris") uris = $0
                else if (key == "suites") suites = $0
                else if (key == "enabled") enabled = tolower($0)
            }
            END { if (!found) flush() }' "$file"
    done
}

tarball_ok() {
    [ -s "$tarball" ] && tar -tzf "$tarball" ./etc/debian_version ./usr/bin/apt-get >/dev/null 2>&1
}

work= run_pid=
cleanup() {
    local code=$?
    trap - EXIT INT TERM
    set +e +o pipefail
    # unshare holds off SIGTERM while it waits; the run's first process (its child, process 1 of
    # the run's namespace) is ended instead, and every process of the run with it.
    if [ -n "$run_pid" ]; then
        local child
        for child in $(cat "/proc/$run_pid/task/$run_pid/children" 2>/dev/null); do
            kill -KILL "$child" 2>/dev/null
        done
        wait "$run_pid" 2>/dev/null
    fi
    if [ -n "$work" ] && [ -d "$work" ]; then
        # The mounts live in the run's own mount namespace and end with it; if any is still seen
        # here, unmount it, and never delete through a mount.
        grep -F " $work/" /proc/self/mountinfo | awk '{ print $5 }' | sort -r |
            while read -r point; do umount -l "$point" || true; done
        if grep -qF " $work/" /proc/self/mountinfo; then
            echo "fresh-root: $work still has mounts; left in place" >&2
        else
            rm -rf --one-file-system "$work"
        fi
    fi
    exit "$code"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p "$cache_dir"
if [ $rebuild = yes ] || ! tarball_ok; then
    mirror=$(find_mirror "$suite" | head -n 1)
    # The other release's suite on the same mirror: one machine's sources name one release.
    for other in bookworm trixie; do
        [ -z "$mirror" ] || break
        mirror=$(find_mirror "$other" | head -n 1)
    done
    [ -n "$mirror" ] || { echo "fresh-root: no Debian source in /etc/apt/sources.list*" >&2; exit 1; }
    echo "fresh-root: making a pristine $suite root from $mirror"
    work=$(mktemp -d /var/tmp/tarnivo-debootstrap.XXXXXX)
    debootstrap --variant=minbase "$suite" "$work/root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 30 "$work/debootstrap.log" >&2; echo "fresh-root: debootstrap failed" >&2; exit 1; }
    # A new machine starts with empty package lists and no downloaded packages.
    rm -rf "$work/root/var/lib/apt/lists/"* "$work/root/var/cache/apt/archives/"*.deb
    tar -C "$work/root" --numeric-owner -czf "$tarball.new" .
    mv "$tarball.new" "$tarball"
    rm -rf --one-file-system "$work"
    work=
fi

work=$(mktemp -d /var/tmp/tarnivo-fresh-root.XXXXXX)
root=$work/root
mkdir "$root"
tar -C "$root" --numeric-owner -xzf "$tarball"

# The checkout as its owner sees it: tracked files, changed or not, and new files git does not
# ignore; deleted files and build directories stay out.
mkdir -p "$root/root/tarnivo"
(cd "$checkout" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -C "$root/root/tarnivo" -xf -
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

inner='set -e
root=$1; apt_cache=$2; shift 2
# The root a mount point of its own, as on a real machine: tests that make mount namespaces of
# their own (the normal-user runs) set its propagation, which a plain folder does not have.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
[ "$apt_cache" = no ] || mount --bind /var/cache/apt/archives "$root/var/cache/apt/archives"
# The root becomes the namespace'"'"'s own root (pivot_root, not chroot): the kernel refuses new user
# namespaces to a chrooted process, and Chromium'"'"'s sandbox makes one for every renderer.
cd "$root"
mkdir -p .host
pivot_root . .host
exec /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM="${TERM:-dumb}" ${TARNIVO_JOBS:+TARNIVO_JOBS=$TARNIVO_JOBS} \
    ${TARNIVO_FUZZ_SECONDS:+TARNIVO_FUZZ_SECONDS=$TARNIVO_FUZZ_SECONDS} \
    /bin/bash -c "umount -l /.host && rmdir /.host && cd /root/tarnivo && exec \"\$@\"" run "$@"'

echo "fresh-root: running '$*' in a fresh $suite root"
code=0
# A private mount and process namespace: every mount and every process of the run ends with it.
# Waited for in the background, so that a signal to this script ends the run at once.
unshare --mount --propagation private --pid --fork --mount-proc --kill-child \
    bash -c "$inner" inner "$root" "$apt_cache" "$@" &
run_pid=$!
wait "$run_pid" || code=$?
run_pid=
echo "fresh-root: '$*' exited with $code"
exit "$code"
