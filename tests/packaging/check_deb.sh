#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks what it installs:
# exactly the expected files, a desktop entry whose Exec, Icon and window class
# resolve within the package, a manual page, a copyright file that carries
# LICENSE's terms, and Depends and Recommends as a user needs them.
# Usage: check_deb.sh <build dir>
set -euo pipefail
build=$1
id=org.example.markquill
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root"
root=$work/root

expected="usr/bin/markquill
usr/share/applications/$id.desktop
usr/share/doc/markquill/changelog.gz
usr/share/doc/markquill/copyright
usr/share/icons/hicolor/32x32/apps/$id.xpm
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/man1/markquill.1.gz
usr/share/metainfo/$id.metainfo.xml"
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual"))"

[ -x "$root/usr/bin/markquill" ] || fail "usr/bin/markquill is not executable"
file "$root/usr/bin/markquill" | grep -q ', stripped' || fail "usr/bin/markquill is not stripped"
! readelf -d "$root/usr/bin/markquill" | grep -qE 'RPATH|RUNPATH' || fail "usr/bin/markquill has a run path"
grep -q '^"32 32 ' "$root/usr/share/icons/hicolor/32x32/apps/$id.xpm" || fail "the 32x32 icon is not 32 x 32"

# The manual page renders without a complaint from groff, under its own name.
page=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/markquill.1.gz" 2>"$work/man.err") ||
  fail "man cannot show the manual page"
[ ! -s "$work/man.err" ] || fail "the manual page has faults: $(cat "$work/man.err")"
grep -qE '^ *markquill +- ' <<<"$page" || fail "the manual page's NAME line does not name markquill"
for word in --help --version -display QT_LOGGING_RULES SIGTERM; do
  grep -qe "$word" <<<"$page" || fail "the manual page does not mention $word"
done

# Debian's machine-readable copyright file, its licence text LICENSE's own.
copyright=$root/usr/share/doc/markquill/copyright
head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's machine-readable format"
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
# LICENSE's terms, after its copyright line, as Debian's format indents them:
# one space in, " ." for a blank line, which would otherwise end the paragraph.
licence_terms() { sed '1,/^Copyright (c)/d' "$source_dir/LICENSE" | sed '/./,$!d; s/^/ /; s/^ $/ ./'; }
copyright_terms() { tac "$copyright" | sed '/^License: /,$d' | tac; }
[ "$(copyright_terms)" = "$(licence_terms)" ] ||
  fail "the copyright file's licence differs from LICENSE:
$(diff <(licence_terms) <(copyright_terms))"
gzip -dc "$root/usr/share/doc/markquill/changelog.gz" | head -n1 |
  grep -q "^markquill ($(dpkg-deb -f "$deb" Version)) " || fail "the changelog does not start at the package's version"

desktop=$root/usr/share/applications/$id.desktop
key() { sed -n "s/^$1=//p" "$desktop"; }
[ -x "$root/usr/bin/$(key Exec | cut -d' ' -f1)" ] || fail "Exec=$(key Exec) is not in usr/bin"
[ "$(key Icon)" = "$id" ] || fail "Icon=$(key Icon), not the installed icons' name $id"
# Qt gives the main window the class of the application's name.
[ "$(key StartupWMClass)" = markquill ] || fail "StartupWMClass=$(key StartupWMClass)"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
  "$root/usr/share/metainfo/$id.metainfo.xml" || fail "the metainfo does not launch $id.desktop"

depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
names() { tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//'; }
# Debian 13 renamed Qt's libraries for the 64-bit time_t transition.
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 qt6-qpa-plugins; do
  names <<<"$depends" | grep -qxE "$lib(t64)?" || fail "Depends lacks $lib"
done
for package in fonts-ipafont-gothic fonts-liberation qt6-translations-l10n; do
  names <<<"$recommends" | grep -qx "$package" || fail "Recommends lacks $package"
done
echo "package layout OK"
