#!/usr/bin/env bash
# Validates the desktop entry and metainfo, builds the Debian package from the
# build tree, lists it, and runs the installed command-line program.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

check "desktop entry is valid" desktop-file-validate "$src/packaging/org.tolvane.Tolvane.desktop"
check "metainfo is valid" appstreamcli validate --no-net "$src/packaging/org.tolvane.Tolvane.metainfo.xml"
# Menus show the name and summary in the user's language: English by default,
# Chinese for zh_CN.
for key in Name GenericName Comment; do
    check "desktop entry has an English $key" env LC_ALL=C grep -qP "^$key=[\x20-\x7E]+\$" "$src/packaging/org.tolvane.Tolvane.desktop"
    check "desktop entry has a Chinese $key" env LC_ALL=C grep -qP "^$key\[zh_CN\]=.*[\x80-\xFF]" "$src/packaging/org.tolvane.Tolvane.desktop"
done
for tag in name summary; do
    check "metainfo has an English $tag" env LC_ALL=C grep -qP "^  <$tag>[\x20-\x7E]+</$tag>" "$src/packaging/org.tolvane.Tolvane.metainfo.xml"
    check "metainfo has a Chinese $tag" env LC_ALL=C grep -qP "^  <$tag xml:lang=\"zh-CN\">.*[\x80-\xFF]" "$src/packaging/org.tolvane.Tolvane.metainfo.xml"
done

check "cpack builds a .deb" cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake"
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
    fail "no .deb was made"
    finish
    exit
fi
echo "== $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $NF}'
dpkg-deb -f "$deb" Package Version Depends Recommends

for path in ./usr/bin/tolvane ./usr/bin/tolvane-script \
    ./usr/share/applications/org.tolvane.Tolvane.desktop \
    ./usr/share/metainfo/org.tolvane.Tolvane.metainfo.xml \
    ./usr/share/mime/packages/org.tolvane.Tolvane.xml \
    ./usr/share/icons/hicolor/48x48/apps/org.tolvane.Tolvane.png; do
    check "package holds $path" grep -qxF "$path" <(dpkg-deb -c "$deb" | awk '{print $NF}')
done
depends=$(dpkg-deb -f "$deb" Depends)
check "depends on the CJK font" grep -q "fonts-arphic-uming" <<<"$depends"
check "depends on Qt Widgets" grep -q "libqt6widgets6" <<<"$depends"
check "version is 1.0.0.0" test "$(dpkg-deb -f "$deb" Version)" = "1.0.0.0"

dpkg-deb -x "$deb" "$work/root"
check "installed tolvane-script prints the Nth script" \
    cmp <("$work/root/usr/bin/tolvane-script" --mode nth) "$src/tests/script/fixtures/default_nth.txt"

finish
