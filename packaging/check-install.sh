#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs there to list,
# show and start the program: the executable, a valid desktop entry and the themed icons, with
# the software-centre metadata and the manual page beside them.
# Usage: check-install.sh CMAKE BUILD_DIR VERSION
#        check-install.sh --installed PREFIX VERSION   (a tree installed otherwise: the package's)
set -euo pipefail
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "$1" = --installed ]; then
  prefix=$2
  version=$3
else
  cmake=$1
  build=$2
  version=$3
  prefix=$(mktemp -d)
  trap 'rm -rf "$prefix"' EXIT
  "$cmake" --install "$build" --prefix "$prefix" >/dev/null
fi

[ -x "$prefix/bin/listamo" ] || fail "bin/listamo is missing or not executable"

# --help and --version answer like any command-line program: without a display, and without
# looking for a running copy (which would leave its per-desktop folder in the runtime folder).
runtime=$prefix/runtime
mkdir -m 0700 "$runtime"
quiet_run() { env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" timeout 10 "$prefix/bin/listamo" "$@"; }
[ "$(quiet_run --version)" = "listamo $version" ] || fail "--version printed '$(quiet_run --version)'"
quiet_run --help | grep -q '^Usage: listamo' || fail "--help printed no usage"
[ -z "$(ls -A "$runtime")" ] || fail "--help or --version touched the runtime folder: $(ls -A "$runtime")"
rmdir "$runtime"

app_id=example.quorvel.listamo
entry=$prefix/share/applications/$app_id.desktop
[ -f "$entry" ] || fail "share/applications/$app_id.desktop is missing"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $app_id.desktop"
value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Type)" = Application ] || fail "Type is not Application"
[ "$(value Name)" = Listamo ] || fail "Name is not Listamo"
[ -n "$(value Comment)" ] || fail "no Comment"
[ "$(value Terminal)" = false ] || fail "Terminal is not false"
[[ ";$(value Categories);" == *";Utility;"* ]] || fail "Categories lacks Utility"
exec_name=$(value Exec | cut -d' ' -f1)
[ -x "$prefix/bin/$exec_name" ] || fail "Exec names $exec_name, which is not in bin/"
icon=$(value Icon)

# PNG width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for size in 16 32 48; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no ${size}x${size} icon named $icon"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  [ "$(png_size "$png")" = "${size}x${size}" ] || fail "$png is $(png_size "$png"), not ${size}x${size}"
done
svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
[ -f "$svg" ] || fail "no scalable icon named $icon"
grep -q '<svg' "$svg" || fail "$svg holds no SVG"

metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
[ -f "$metainfo" ] || fail "share/metainfo/$app_id.metainfo.xml is missing"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
page=$prefix/share/man/man1/listamo.1
[ -f "$page" ] || fail "share/man/man1/listamo.1 is missing"
grep -q "^\.TH LISTAMO 1 .* \"Listamo $version\"" "$page" || fail "the manual page is not of version $version"
# The page's options are those --help lists, and its synopsis names the same operand.
help_options=$(quiet_run --help | sed -n 's/^  \(--[a-z-]*\) .*/\1/p' | sort)
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/s/^\.B \\-\\-\([a-z-]*\)$/--\1/p' "$page" | sort)
[ -n "$help_options" ] && [ "$help_options" = "$page_options" ] ||
  fail "--help lists $(echo $help_options), the manual page $(echo $page_options)"
operand=$(quiet_run --help | sed -n 's/^Usage: listamo \[\([A-Z]*\)\.\.\.\]$/\1/p')
[ -n "$operand" ] && grep -qxF ".RI [ $operand \\&...]" "$page" ||
  fail "the manual page's synopsis does not name [${operand:-?}...] as --help does"

echo "installed and valid: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
