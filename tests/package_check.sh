#!/usr/bin/env bash
# Checks the Debian package as its users meet it:
#   package_check.sh [--install] DEB
# lintian must find no error and no warning; the unpacked files must pass
# desktop_files_check.sh; with --install (as root), apt installs the package
# on this machine, the installed program runs headless and in a window under
# Xvfb, its manual page is found and the package's own tests (debian/tests)
# pass, and the package is removed again. A
# cantorivelle package already installed is left alone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
install=0
[[ ${1:-} == --install ]] && { install=1; shift; }
deb=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- lintian"
status=0
lintian --fail-on error,warning --display-info --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  status=$?
grep -v "running with root privileges is not recommended" "$work/lintian.log" || true
(( status == 0 )) || fail "lintian reports errors or warnings (exit status $status)"
echo "lintian: no error, no warning"

echo "-- the files, as a desktop reads them"
dpkg-deb -x "$deb" "$work/tree"
"$here/desktop_files_check.sh" "$work/tree"

if (( install )) && dpkg-query -W -f='${Status}' cantorivelle 2>/dev/null | grep -q "install ok installed"; then
  echo "-- cantorivelle is already installed on this machine: not installing the package over it"
elif (( install )); then
  echo "-- apt install ./$(basename "$deb")"
  version=$(dpkg-deb -f "$deb" Version)
  apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=900)
  (cd "$(dirname "$deb")" && "${apt[@]}" install "./$(basename "$deb")") >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt could not install the package"; }
  status=0
  [[ $(/usr/bin/cantorivelle --version) == "cantorivelle $version" ]] || status=1
  printf 'q' | /usr/bin/cantorivelle --headless --screenshot "$work/staves.png" || status=1
  [[ $(man -w cantorivelle) == /usr/share/man/man1/cantorivelle.1.gz ]] || status=1
  # The window, from the module in the multiarch folder, on a virtual display.
  printf 'q' | SDL_AUDIODRIVER=dummy xvfb-run -a /usr/bin/cantorivelle --screenshot "$work/window.png" || status=1
  [[ $(identify -format '%wx%h' "$work/window.png" 2>/dev/null) == 640x480 ]] || status=1
  # The package's own tests (autopkgtest's debian/tests), run here on the installed package.
  for test in $(sed -n 's/^Tests: *//p' "$here/../debian/tests/control"); do
    mkdir "$work/$test"
    (cd "$here/.." && AUTOPKGTEST_TMP=$work/$test "debian/tests/$test") >"$work/$test.log" 2>&1 ||
      { cat "$work/$test.log"; echo "debian/tests/$test failed"; status=1; }
    tail -n 1 "$work/$test.log"
  done
  "${apt[@]}" remove --purge cantorivelle >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt remove"; }
  (( status == 0 )) || fail "the installed program did not run headless and in a window, its manual page was not found, or debian/tests failed"
  echo "installed with apt; ran headless and in a window; its manual page found; debian/tests passed; removed"
fi
