#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package end to end, as root: makes it with scripts/package from BUILD_DIR,
# lints it, installs it with apt-get, runs the installed program (version, a pack of
# samples/, the window under a virtual display), renders its manual page, then purges
# it and checks that nothing of it is left.
#   tests/install/deb_install_test.sh [BUILD_DIR]   (default: build/)
# When reelcrate is installed already, it stays as it is: only the package is checked.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$here/build}")

say() { echo "deb_install_test: $*" >&2; }
fail() {
  say "FAIL: $*"
  exit 1
}
# Runs a command that must succeed and print nothing on standard error.
quiet_ok() {
  local err
  err=$("$@" 2>&1 >/dev/null) || fail "$* failed: $err"
  [ -z "$err" ] || fail "$* warned: $err"
}

[ "$(id -u)" -eq 0 ] || fail "needs root: it installs and removes a package"
"$here/scripts/setup" --packaging

work=$(mktemp -d)
ours=0  # 1 once this test has installed the package
cleanup() {
  if [ "$ours" = 1 ] && dpkg -s reelcrate >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq reelcrate >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

say "making the package from $build"
deb=$(cd "$work" && "$here/scripts/package" "$build")
version=$(dpkg-deb -f "$deb" Version)
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$version" = "$project_version" ] || fail "package version $version, project version $project_version"
[ "$(basename "$deb")" = "reelcrate_${version}_amd64.deb" ] || fail "package named $(basename "$deb")"

say "linting the package and its files"
lintian --fail-on error "$deb" 2> >(grep -v "running with root privileges" >&2) ||
  fail "lintian reports errors"
dpkg-deb -x "$deb" "$work/tree"
metainfo=("$work"/tree/usr/share/metainfo/*.metainfo.xml)
for file in usr/bin/reelcrate usr/share/applications/reelcrate.desktop \
            usr/share/icons/hicolor/scalable/apps/reelcrate.svg \
            usr/share/mime/packages/reelcrate.xml \
            usr/share/icons/hicolor/scalable/mimetypes/application-x-tavro-update.svg \
            usr/share/icons/hicolor/scalable/mimetypes/application-x-reelcrate-list.svg \
            usr/share/reelcrate/translations/reelcrate_en.qm \
            usr/share/man/man1/reelcrate.1.gz usr/share/doc/reelcrate/copyright \
            usr/share/doc/reelcrate/changelog.gz "${metainfo[0]#"$work/tree/"}"; do
  [ -f "$work/tree/$file" ] || fail "the package lacks /$file"
done
quiet_ok desktop-file-validate "$work/tree/usr/share/applications/reelcrate.desktop"
appstreamcli validate --no-net "${metainfo[0]}" >/dev/null ||
  fail "appstreamcli: $(appstreamcli validate --no-net "${metainfo[0]}")"
grep -q "<release version=\"$version\"" "${metainfo[0]}" || fail "metainfo names no release $version"

if dpkg -s reelcrate >/dev/null 2>&1; then
  say "reelcrate $(dpkg-query -W -f='${Version}' reelcrate) is installed already and stays as it is:" \
      "install and removal not checked"
  exit 0
fi

say "installing $(basename "$deb")"
ours=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >/dev/null ||
  fail "apt-get install"
[ "$(/usr/bin/reelcrate --version | head -n 1)" = "reelcrate $version" ] ||
  fail "/usr/bin/reelcrate --version says $(/usr/bin/reelcrate --version)"
/usr/bin/reelcrate --version | grep -q "^License GPL-3.0-or-later: " ||
  fail "/usr/bin/reelcrate --version names no licence"

say "packing samples/ with the installed program"
mkdir "$work/run"
zip=$(cd "$work/run" && /usr/bin/reelcrate pack --quiet --workdir "$work/out" "$here"/samples/*) ||
  fail "reelcrate pack"
[ "$zip" = "$work/out/TavroUpdate.zip" ] || fail "reelcrate pack printed $zip"
[ "$(ls -A "$work/out")" = TavroUpdate.zip ] || fail "working folder holds $(ls -A "$work/out")"
[ -z "$(ls -A "$work/run")" ] || fail "pack wrote into the current folder"
unzip -tq "$zip" >/dev/null || fail "unzip -t $zip"
[ "$(unzip -Z1 "$zip" | grep -c '\.zip$')" = 3 ] && [ "$(unzip -Z1 "$zip" | grep -c '\.config$')" = 3 ] ||
  fail "bundle holds $(unzip -Z1 "$zip" | tr '\n' ' ')"

say "asking the desktop's file types about the bundle and the media"
# A desktop-neutral xdg-mime (no desktop named, no settings of this user) reads the
# caches that the triggers of shared-mime-info and desktop-file-utils rebuilt.
mkdir "$work/xdg"
xdg() { env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_CONFIG_HOME="$work/xdg" \
          XDG_DATA_HOME="$work/xdg" XDG_DATA_DIRS=/usr/local/share:/usr/share xdg-mime "$@"; }
type=$(xdg query filetype "$zip")
[ "$type" = application/x-tavro-update ] || fail "xdg-mime names the bundle's type $type"
default=$(xdg query default application/x-tavro-update)
[ "$default" = reelcrate.desktop ] || fail "xdg-mime opens a bundle with '$default'"
cp "$zip" "$work/other.zip"
[ "$(xdg query filetype "$work/other.zip")" = application/zip ] ||
  fail "another zip is named $(xdg query filetype "$work/other.zip")"
# Every extension of the window's file filters has a type the menu entry claims.
mime_types=$(sed -n 's/^MimeType=//p' /usr/share/applications/reelcrate.desktop)
for ext in wmv mp4 avi mkv flv jpg ico bmp png gif tif; do
  printf x >"$work/sample.$ext"
  type=$(xdg query filetype "$work/sample.$ext")
  case ";$mime_types" in
    *";$type;"*) ;;
    *) fail ".$ext is $type, which the menu entry does not open" ;;
  esac
done

say "the installed program's messages in English"
if msg=$(cd "$work/run" && env -u LC_ALL LANG=en_US.UTF-8 LANGUAGE=en \
           /usr/bin/reelcrate pack --quiet --workdir "$work/en" /nonexistent/a.mp4 2>&1 >/dev/null); then
  fail "reelcrate pack of a missing file succeeded"
fi
grep -q "Building the package failed!" <<<"$msg" || fail "no English message: $msg"

say "opening the window under a virtual display, with files"
mkdir -m 700 "$work/runtime"
status=0
XDG_RUNTIME_DIR="$work/runtime" xvfb-run -a timeout 3 /usr/bin/reelcrate "$here"/samples/* >"$work/window.log" 2>&1 ||
  status=$?
# 124: still running when the time was up, so the window came up.
[ "$status" = 124 ] || fail "the window ended with status $status: $(cat "$work/window.log")"

say "rendering the manual page"
[ "$(man -w reelcrate)" = /usr/share/man/man1/reelcrate.1.gz ] || fail "man -w reelcrate: $(man -w reelcrate)"
quiet_ok env MANWIDTH=80 man --warnings reelcrate
MANWIDTH=80 man reelcrate 2>/dev/null | grep -q "reelcrate pack" || fail "the manual page lacks reelcrate pack"
quiet_ok desktop-file-validate /usr/share/applications/reelcrate.desktop

say "purging the package"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 reelcrate >/dev/null ||
  fail "apt-get purge"
ours=0
! dpkg -s reelcrate >/dev/null 2>&1 || fail "dpkg still knows reelcrate"
[ ! -e /usr/bin/reelcrate ] || fail "/usr/bin/reelcrate is still there"
while IFS= read -r file; do
  [ ! -e "/$file" ] || fail "/$file is still there"
done < <(cd "$work/tree" && find . -type f -printf '%P\n')
say "passed"
