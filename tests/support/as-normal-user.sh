#!/usr/bin/env bash
# Runs a command as a normal user would: not root, with a home folder of its own that is empty at
# the start, and checks that the folder is still empty at the end. Exits with the command's exit
# code, or 3 when something was written under that home folder.
#
#   as-normal-user.sh [--with NAME=FILE]... COMMAND [ARGUMENT...]
#
# --with sets NAME to FILE in the command's environment (LD_PRELOAD=shim.so, a helper program's
# path), FILE copied where the user can read it when its folder is closed to other users.
#
# As root it picks a user id that no account and no process has, and runs the command as that
# user (setpriv), in a mount namespace of its own (unshare) in which the password and group
# databases name that user with the temporary home folder: programs that find the home folder
# through the password database (Mesa does) find that one too. The X display's access cookie is
# copied for the user; the command (with the libraries of our own it links) is copied to a place
# the user can read when its own folder is closed to other users. The environment is a new
# session's: the display, the locale, Qt's and the tests' variables, nothing of root's own (no XDG
# folders, no QTWEBENGINE_DISABLE_SANDBOX), and a session bus of its own, as a desktop session has
# (dbus-run-session). As a normal user already, only the home folder and the bus are new.
set -euo pipefail

with_files=()
while [ $# -gt 0 ] && [ "$1" = --with ]; do
    with_files+=("$2")
    shift 2
done
if [ $# -lt 1 ]; then
    echo "usage: $0 [--with NAME=FILE]... COMMAND [ARGUMENT...]" >&2
    exit 2
fi

base=$(mktemp -d "${TMPDIR:-/tmp}/tarnivo-user.XXXXXX")
cleanup() { rm -rf "$base"; }
trap cleanup EXIT
chmod 755 "$base"
home=$base/home
runtime=$base/run
mkdir -m 700 "$home" "$runtime"

# The new session's environment, from the variables worth keeping.
session=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime")
while IFS='=' read -r -d '' name value; do
    case "$name" in
        DISPLAY | WAYLAND_DISPLAY | LANG | LANGUAGE | LC_* | TZ | TERM | QT_* | QTEST_* | TARNIVO_TEST_* | QTWEBENGINE_CHROMIUM_FLAGS | \
            ASAN_OPTIONS | UBSAN_OPTIONS)
            session+=("$name=$value") ;;
    esac
done < <(env -0)

command=$1
shift
# A session of its own has its own bus; without one, libdbus would start one on the side and note
# it under ~/.dbus.
with_bus=()
if command -v dbus-run-session >/dev/null; then
    with_bus=(dbus-run-session --)
fi

if [ "$(id -u)" -ne 0 ]; then
    for named in ${with_files[@]+"${with_files[@]}"}; do
        session+=("$named")
    done
    status=0
    env -i "${session[@]}" USER="$(id -un)" LOGNAME="$(id -un)" "${with_bus[@]}" "$command" "$@" || status=$?
    user_id=$(id -u)
else
    # An id that no account has and no process runs as.
    user_id=
    for candidate in $(seq 47000 47999); do
        if ! getent passwd "$candidate" >/dev/null && ! getent group "$candidate" >/dev/null \
            && [ -z "$(find /proc -mindepth 1 -maxdepth 1 -user "$candidate" -print -quit 2>/dev/null)" ]; then
            user_id=$candidate
            break
        fi
    done
    if [ -z "$user_id" ]; then
        echo "$0: no unused user id in 47000-47999" >&2
        exit 2
    fi
    name=tarnivo-test
    chown "$user_id:$user_id" "$home" "$runtime"
    { grep -v "^$name:" /etc/passwd; echo "$name:x:$user_id:$user_id:Tarnivo test user:$home:/bin/sh"; } >"$base/passwd"
    { grep -v "^$name:" /etc/group; echo "$name:x:$user_id:"; } >"$base/group"
    chmod 644 "$base/passwd" "$base/group"
    session+=(USER=$name LOGNAME=$name)

    if [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ]; then
        install -m 600 -o "$user_id" -g "$user_id" "$XAUTHORITY" "$base/Xauthority"
        session+=(XAUTHORITY="$base/Xauthority")
    fi

    as_user=(setpriv --reuid="$user_id" --regid="$user_id" --clear-groups)
    if ! "${as_user[@]}" test -x "$command"; then
        mkdir -m 755 "$base/bin"
        # The libraries of our own it links (the web views' library, in the build tree) are as
        # closed to the user as the command: they go beside it, where the loader finds them first.
        while read -r library; do
            if ! "${as_user[@]}" test -r "$library"; then
                cp "$library" "$base/bin/"
                session+=(LD_LIBRARY_PATH="$base/bin")
            fi
        done < <(ldd "$command" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }')
        cp "$command" "$base/bin/"
        command=$base/bin/$(basename "$command")
    fi

    for named in ${with_files[@]+"${with_files[@]}"}; do
        file=${named#*=}
        if ! "${as_user[@]}" test -r "$file"; then
            mkdir -p -m 755 "$base/with"
            cp "$file" "$base/with/"
            file=$base/with/$(basename "$file")
        fi
        session+=("${named%%=*}=$file")
    done

    status=0
    if ! unshare --mount --propagation private -- true 2>/dev/null; then
        # No mount namespace to be had: the user has no entry in the password database then.
        echo "as-normal-user: no mount namespace; user $user_id runs without a password entry" >&2
        "${as_user[@]}" env -i "${session[@]}" "${with_bus[@]}" "$command" "$@" || status=$?
    else
        # shellcheck disable=SC2016
        unshare --mount --propagation private -- sh -c '
            mount --bind "$1" /etc/passwd && mount --bind "$2" /etc/group || exit 2
            shift 2
            exec "$@"' sh "$base/passwd" "$base/group" \
            "${as_user[@]}" env -i "${session[@]}" "${with_bus[@]}" "$command" "$@" || status=$?
    fi
fi

written=$(find "$home" -mindepth 1 2>/dev/null | sed "s|^$home|~|" | head -50)
if [ -n "$written" ]; then
    echo "as-normal-user: written under the home folder of user $user_id:" >&2
    echo "$written" >&2
    [ "$status" -ne 0 ] || status=3
fi
exit "$status"
