#!/usr/bin/env bash
# Builds the .deb from a build tree with cpack, unpacks it into a scratch root, checks the files it
# holds and its control fields, runs lintian on it (no error or warning may remain), validates the
# desktop entry and the metainfo (when the validators are installed), then starts the unpacked program on the current X display, waits for its main
# window, closes it as a window manager would and expects exit code 0.
set -euo pipefail

usage() {
    echo "usage: $0 --cpack FILE --build-dir DIR --work-dir DIR --config CONFIG --program FILE --version VERSION" \
         "--app-id ID --icon-sizes 'N ...' --title TEXT --xwindow FILE --qt-private yes|no" >&2
    exit 2
}

cpack=cpack build_dir= work_dir= config= program= version= app_id= icon_sizes= title= xwindow= qt_private=yes
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
        --cpack) cpack=$2 ;;
        --build-dir) build_dir=$2 ;;
        --work-dir) work_dir=$2 ;;
        --config) config=$2 ;;
        --program) program=$2 ;;
        --version) version=$2 ;;
        --app-id) app_id=$2 ;;
        --icon-sizes) icon_sizes=$2 ;;
        --title) title=$2 ;;
        --xwindow) xwindow=$2 ;;
        --qt-private) qt_private=$2 ;;
        *) usage ;;
    esac
    shift 2
done
[ -n "$build_dir" ] && [ -n "$work_dir" ] && [ -n "$program" ] && [ -n "$version" ] && [ -n "$app_id" ] &&
    [ -n "$icon_sizes" ] && [ -n "$title" ] || usage

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

[ -x "$program" ] || { echo "FAIL: the program $program is not built" >&2; exit 1; }
[ -n "$xwindow" ] && [ -x "$xwindow" ] || { echo "FAIL: tarnivo_xwindow is not built" >&2; exit 1; }

rm -rf "$work_dir"
mkdir -p "$work_dir/out" "$work_dir/root" "$work_dir/home"

# --- Build the package ------------------------------------------------------------------------
"$cpack" --config "$build_dir/CPackConfig.cmake" -G DEB ${config:+-C "$config"} -B "$work_dir/out" \
    >"$work_dir/cpack.log" 2>&1 || { cat "$work_dir/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
shopt -s nullglob
debs=("$work_dir"/out/*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one .deb in $work_dir/out, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "tarnivo_${version}_${arch}.deb" ] && ok "package file $(basename "$deb")" ||
    fail "package file is $(basename "$deb"), expected tarnivo_${version}_${arch}.deb"

# --- Control fields ---------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarnivo ] && ok "Package tarnivo" || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] && ok "Version $version" || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] && ok "Architecture $arch" || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = web ] && ok "Section web" || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] && ok "Maintainer $(field Maintainer)" || fail "no Maintainer"
[ -n "$(field Description)" ] && ok "Description present" || fail "no Description"
# Every sentence of the description as written, its semicolons too.
field Description | grep -qF "each in its tab; another loads" && ok "Description keeps its semicolons" ||
    fail "Description lost its semicolons: $(field Description | sed -n 2,3p)"
depends=$(field Depends)
echo "Depends: $depends"
# Each needed package must be a dependency of its own, not part of another name; Debian 13 renamed
# some libraries for its 64-bit time (libqt6core6t64). Built against Qt's private headers (Qt 6.4:
# the accessibility bridge, which keeps no stable interface) the program needs the very Qt it was
# built with, which Debian's Qt states as qt6-base-abi; built without them, it does not. Addresses
# open through xdg-open, which a desktop installed without recommends may lack.
depends_on() {
    tr ',|' '\n\n' <<<"$depends" | sed -e 's/^ *//' -e 's/[ (].*//' | grep -qxE "$1(t64)?"
}
for package in libqt6webenginewidgets6 libqt6webenginecore6 libqt6webenginecore6-bin libqt6widgets6 \
               libqt6gui6 libqt6core6 fonts-noto-cjk fonts-arphic-uming fonts-arphic-ukai qt6-translations-l10n \
               xdg-utils; do
    if depends_on "$package"; then
        ok "Depends on $package"
    else
        fail "Depends lacks $package"
    fi
done
if [ "$qt_private" = yes ]; then
    depends_on qt6-base-abi && ok "Depends on qt6-base-abi (Qt's private headers)" || fail "Depends lacks qt6-base-abi"
else
    depends_on qt6-base-abi && fail "Depends on qt6-base-abi, without Qt's private headers" ||
        ok "Depends on no exact Qt (no private headers)"
fi
duplicates=$(tr ',' '\n' <<<"$depends" | sed -e 's/^ *//' -e 's/[ (].*//' | LC_ALL=C sort | uniq -d)
[ -z "$duplicates" ] && ok "each dependency is listed once" || fail "Depends lists more than once: $duplicates"

# --- lintian ----------------------------------------------------------------------------------
if command -v lintian >/dev/null; then
    # Run as root it says so on stderr; its findings go to stdout.
    lintian "$deb" >"$work_dir/lintian.log" 2>"$work_dir/lintian.err" || true
    if grep -qE '^[EW]: ' "$work_dir/lintian.log"; then
        fail "lintian reports errors or warnings:"
        grep -E '^[EW]: ' "$work_dir/lintian.log" >&2
    elif grep -qvE '^running with root privileges is not recommended!$' "$work_dir/lintian.err"; then
        fail "lintian did not run cleanly:"
        cat "$work_dir/lintian.err" >&2
    else
        ok "lintian: no error, no warning"
    fi
else
    fail "lintian is not installed (tools/test.sh installs it)"
fi

# A Wayland session runs the program as a native client when Qt's Wayland platform is there.
[ "$(field Recommends)" = qt6-wayland ] && ok "Recommends qt6-wayland" || fail "Recommends is '$(field Recommends)'"

# --- Files ------------------------------------------------------------------------------------
dpkg-deb -x "$deb" "$work_dir/root"
root=$work_dir/root
expected=(
    usr/bin/tarnivo
    "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/tarnivo/libtarnivo_web.so"
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    usr/share/doc/tarnivo/copyright
    usr/share/doc/tarnivo/changelog.gz
    usr/share/doc/tarnivo/examples/engines.ini
    usr/share/man/man1/tarnivo.1.gz
)
for size in $icon_sizes; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$actual" = "$wanted" ]; then
    ok "the package holds exactly the ${#expected[@]} expected files"
else
    fail "the package's files differ from the expected ones:"
    diff <(echo "$wanted") <(echo "$actual") >&2 || true
fi

binary=$root/usr/bin/tarnivo
[ -x "$binary" ] && [ "$(head -c 4 "$binary" | od -An -c | tr -d ' ')" = '177ELF' ] &&
    ok "usr/bin/tarnivo is an executable ELF file" || fail "usr/bin/tarnivo is not an executable ELF file"

# A PNG's width and height are the big-endian words at bytes 16 and 20, in its IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'; }
for size in $icon_sizes; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$icon" ] || continue
    got=$(png_size "$icon")
    [ "$got" = "${size}x${size}" ] && ok "icon ${size}x${size}" || fail "icon in ${size}x${size} is $got"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" 2>/dev/null &&
    ok "scalable icon is an SVG" || fail "scalable icon is not an SVG"

# Debian's documentation: the copyright in the machine-readable format, the changelog's newest entry
# for this version, the manual page for the program.
head -n 1 "$root/usr/share/doc/tarnivo/copyright" 2>/dev/null |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
    ok "copyright file in the machine-readable format" || fail "copyright file is not machine-readable"
changelog_version=$(gzip -dc "$root/usr/share/doc/tarnivo/changelog.gz" 2>/dev/null | head -n 1 | sed -n 's/^tarnivo (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] && ok "changelog's newest entry is $version" ||
    fail "changelog's newest entry is '$changelog_version', expected $version"
gzip -dc "$root/usr/share/man/man1/tarnivo.1.gz" 2>/dev/null | grep -q '^\.TH TARNIVO 1 ' &&
    ok "manual page tarnivo(1)" || fail "usr/share/man/man1/tarnivo.1.gz is not the manual page tarnivo(1)"
# The page as man formats it in a fresh Debian's default locale (plain ASCII: the commands' Chinese
# names in pinyin) and in a UTF-8 one (the names themselves): no troff warning, no word left out.
if command -v man >/dev/null; then
    for row in "C Quansou Wenjian" "C.UTF-8 全搜 文件"; do
        read -r locale search menu <<<"$row"
        # Blanks squeezed: each release's groff justifies the lines its own way.
        page=$(LANG=$locale LC_ALL=$locale MANWIDTH=80 man -l "$root/usr/share/man/man1/tarnivo.1.gz" \
            2>"$work_dir/man.err" | tr -s ' ')
        if [ -s "$work_dir/man.err" ]; then
            fail "man under LANG=$locale says: $(head -n 3 "$work_dir/man.err")"
        elif ! grep -qF "$search loads" <<<"$page" || ! grep -qF "menus $menu," <<<"$page"; then
            fail "man under LANG=$locale shows no '$search' and '$menu': $(grep -F -A1 'menus' <<<"$page")"
        else
            ok "manual page under LANG=$locale reads '$search' and '$menu', without warnings"
        fi
    done
else
    echo "skipped: man is not installed (man-db)"
fi

desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
entry() { sed -n "s/^$1=//p" "$desktop"; }
for check in "Exec=tarnivo" "Icon=$app_id" "Name=Tarnivo" "Terminal=false" "Categories=Network;WebBrowser;"; do
    [ "$(entry "${check%%=*}")" = "${check#*=}" ] && ok "desktop entry $check" || fail "desktop entry lacks $check"
done
for key in 'Name\[zh_CN\]' Comment 'Comment\[zh_CN\]'; do
    [ -n "$(entry "$key")" ] && ok "desktop entry ${key//\\/}" || fail "desktop entry lacks ${key//\\/}"
done
grep -q "<id>$app_id</id>" "$metainfo" && grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" &&
    grep -q "<release version=\"$version\"" "$metainfo" &&
    ok "metainfo names $app_id, its desktop entry and release $version" ||
    fail "metainfo does not name $app_id, $app_id.desktop and release $version"

# --- Validators -------------------------------------------------------------------------------
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" && ok "desktop-file-validate" || fail "desktop-file-validate"
else
    echo "skipped: desktop-file-validate is not installed (desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" && ok "appstreamcli validate" || fail "appstreamcli validate"
    # The installed tree as a software centre reads it: metainfo, desktop entry and icon together.
    appstreamcli validate-tree --no-net "$root" && ok "appstreamcli validate-tree" || fail "appstreamcli validate-tree"
else
    echo "skipped: appstreamcli is not installed (appstream)"
fi

# --- Start the installed program --------------------------------------------------------------
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display to start the program on" >&2; exit 1; }
log=$work_dir/program.log
HOME=$work_dir/home XDG_CONFIG_HOME=$work_dir/home/.config XDG_CACHE_HOME=$work_dir/home/.cache \
    XDG_DATA_HOME=$work_dir/home/.local/share "$binary" >"$log" 2>&1 &
pid=$!
# The helper finds the program's own main window (tests share the display) once it is mapped.
if "$xwindow" close --timeout 30 --pid "$pid" "$title"; then
    ok "the installed program's main window mapped and was asked to close"
    for _ in $(seq 150); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the program did not exit within 15 s of the close request"
        kill -9 "$pid" 2>/dev/null || true
    fi
else
    fail "no main window titled '$title' mapped within 30 s"
    kill -9 "$pid" 2>/dev/null || true
fi
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] && ok "the program exited with code 0" || fail "the program exited with code $code"
# Its own messages start with its name, or with one of its logging categories: one would say, for
# instance, that it could not load the web views' library.
grep -Eq '^tarnivo[:.]' "$log" && fail "the program reported a fault" || ok "the program reported no fault"
if [ "$failures" -ne 0 ] || [ "$code" -ne 0 ]; then
    echo "--- program output ---" >&2
    cat "$log" >&2
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all package checks passed"
