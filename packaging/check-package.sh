#!/usr/bin/env bash
# Builds the Debian package from a clean clone of the checkout's last commit, as a user would with
# dpkg-buildpackage, lints it, checks its contents and metadata, and runs the program unpacked into
# a throw-away root: nothing is installed on this machine.
# Usage: check-package.sh SOURCE_DIR WORK_DIR VERSION
# WORK_DIR is emptied first; it stays at the same path from run to run, so that with ccache a
# rebuild of unchanged sources costs little.
set -euo pipefail
source_dir=$1
work=$2
version=$3
app_id=example.quorvel.listamo
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

commit=$(git -C "$source_dir" rev-parse HEAD) || fail "$source_dir is not a git checkout"
[ -z "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ] ||
  echo "note: the package is built from commit $commit; changes not committed are not in it"
rm -rf "$work"
mkdir -p "$work"
# --shared borrows the checkout's objects, so the clone is quick and finds any commit.
git clone --quiet --shared --no-checkout "$source_dir" "$work/listamo"
git -C "$work/listamo" checkout --quiet --detach "$commit"

arch=$(dpkg --print-architecture)
deb=$work/listamo_${version}_${arch}.deb
installed_before=$(dpkg-query -W -f='${Status} ${Version}' listamo 2>/dev/null || true)

# CMake takes its compiler launcher from this variable; debian/rules stays as a user runs it.
# debhelper gives the build a home of its own, which dpkg-buildpackage's clean step removes, so
# ccache is told where the user's cache is.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  CCACHE_DIR=$(ccache --get-config cache_dir)
  CCACHE_BASEDIR=$(ccache --get-config base_dir)
  export CCACHE_DIR CCACHE_BASEDIR
fi
log=$work/dpkg-buildpackage.log
start=$(date +%s)
if ! (cd "$work/listamo" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  fail "dpkg-buildpackage failed (whole log: $log)"
fi
echo "dpkg-buildpackage: $(($(date +%s) - start)) s"
[ -f "$deb" ] || fail "dpkg-buildpackage made no $(basename "$deb")"

# Lintian's errors and warnings fail the check; its notes are shown.
lintian_status=0
lintian --fail-on error,warning --info "$deb" >"$work/lintian.txt" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.txt" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = listamo ] || fail "the package is named $(field Package)"
[ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version), not $version"
# The libraries the program links, as dpkg-shlibdeps found them.
for library in libqt6core6 libqt6gui6 libqt6widgets6 libxcb1 libstdc++6 libc6; do
  [[ ", $(field Depends)" == *", $library "* || ", $(field Depends)," == *", $library,"* ]] ||
    fail "Depends lacks $library: $(field Depends)"
done
for recommended in qt6-wayland fonts-liberation2; do
  [[ "$(field Recommends)" == *"$recommended"* ]] || fail "Recommends lacks $recommended: $(field Recommends)"
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in \
  ./usr/bin/listamo \
  ./usr/share/applications/$app_id.desktop \
  ./usr/share/icons/hicolor/16x16/apps/listamo.png \
  ./usr/share/icons/hicolor/32x32/apps/listamo.png \
  ./usr/share/icons/hicolor/48x48/apps/listamo.png \
  ./usr/share/icons/hicolor/scalable/apps/listamo.svg \
  ./usr/share/metainfo/$app_id.metainfo.xml \
  ./usr/share/man/man1/listamo.1.gz \
  ./usr/share/doc/listamo/copyright; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
outside=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$contents" || true)
[ -z "$outside" ] || fail "the package installs outside /usr: $outside"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net --explain "$metainfo" >"$work/appstream.txt" 2>&1 ||
  { cat "$work/appstream.txt" >&2; fail "appstreamcli validate rejects the metainfo"; }
! grep -E '^[EW]: ' "$work/appstream.txt" || fail "appstreamcli validate warns about the metainfo"

page=$root/usr/share/man/man1/listamo.1.gz
zcat "$page" | groff -man -ww -z 2>"$work/groff.txt" && [ ! -s "$work/groff.txt" ] ||
  { cat "$work/groff.txt" >&2; fail "groff warns about the manual page"; }
MANWIDTH=80 man --warnings=w -l "$page" >"$work/listamo.1.txt" 2>"$work/man.txt" && [ ! -s "$work/man.txt" ] ||
  { cat "$work/man.txt" >&2; fail "man -l warns about the manual page"; }
grep -q '^NAME' "$work/listamo.1.txt" || fail "man -l rendered no NAME section"

! ldd "$root/usr/bin/listamo" | grep 'not found' || fail "the program needs a library that is not installed"
# The unpacked tree is checked as an install is: the program's answers, the desktop entry, the
# icons, the metainfo and the manual page, which the package holds compressed.
gunzip --keep "$page"
bash "$(dirname "$0")/check-install.sh" --installed "$root/usr" "$version" || fail "the unpacked package fails the install check"

installed_after=$(dpkg-query -W -f='${Status} ${Version}' listamo 2>/dev/null || true)
[ "$installed_before" = "$installed_after" ] || fail "the machine's listamo changed: '$installed_before' to '$installed_after'"

echo "built and valid: $(basename "$deb") ($(stat -c %s "$deb") bytes), $(wc -l <<<"$contents") paths"
