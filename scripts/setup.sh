#!/usr/bin/env bash
# Installs what Cantorivelle needs from Debian's packages (only what is
# missing), then configures and builds it in build/. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/install_packages.sh

usage() {
  cat <<'EOF'
Usage: scripts/setup.sh [OPTION]...
Installs the Debian packages Cantorivelle needs (only those missing), then
builds the program and its test suite in build/.

  --for-program  only what building and running the program needs
  --for-tests    also every tool the tests use (what scripts/test.sh needs)
  --for-package  also what building the Debian package needs
  --no-build     install, but do not build
  --help         show this help

Packages are installed with apt-get, through sudo when you are not root.
Without root and without a working sudo, it prints the line to run as root.
EOF
}

# Package groups; each option adds its groups. One topic a line.
program_packages=(
  build-essential cmake pkg-config
  libpng-dev libcli11-dev zlib1g-dev
  libsdl2-dev
  libpugixml-dev               # the MusicXML score
  libacl1-dev libattr1-dev     # a replaced file keeps its ACL and extended attributes
  console-setup-linux          # the VGA font, built into the program
)
suite_packages=(libgtest-dev libsndfile1-dev)  # libsndfile reads every WAV back
test_packages=(
  libx11-dev libxtst-dev xvfb xauth xdotool imagemagick x11-utils x11-xserver-utils  # the window under Xvfb
  openbox python3-pil                                                                # its scaling under a window manager
  python3 python3-mido timidity fluid-soundfont-gm                                   # the MIDI file read back
  clang libclang-rt-dev valgrind                                                     # sanitizers, fuzzing
  libbenchmark-dev time sox                                                          # bench/run.sh
  musescore3 lilypond poppler-utils                                                  # the MusicXML score opened, its pages counted
  abcmidi                                                                            # a melody opened from abc2midi
  chromium chromium-driver python3-selenium                                          # the page in a browser
  sox e2fsprogs                                                                      # output cases: a WAV read from a pipe, chattr
  strace                                                                             # no font file read
  acl attr                                                                           # output cases: getfacl, getfattr
  lintian desktop-file-utils appstream man-db bash-completion librsvg2-bin          # the package's files
)
package_packages=(dpkg-dev debhelper)  # scripts/package.sh

build=1 program_only=0 for_tests=0 for_package=0
while (( $# )); do
  case "$1" in
    --for-program) program_only=1 ;;
    --for-tests) for_tests=1 ;;
    --for-package) for_package=1 ;;
    --no-build) build=0 ;;
    --help) usage; exit 0 ;;
    *) echo "scripts/setup.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

packages=("${program_packages[@]}")
(( program_only )) || packages+=("${suite_packages[@]}")
(( for_tests )) && packages+=("${test_packages[@]}" "${package_packages[@]}")
(( for_package )) && packages+=("${package_packages[@]}")

install_missing_packages scripts/setup.sh "${packages[@]}"

if (( build )); then
  tests=ON
  (( program_only )) && tests=OFF
  echo "Building in build/ (make's progress hidden; errors and warnings shown)"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANTORIVELLE_TESTS="$tests" >/dev/null
  cmake --build build -j "$(nproc)" >/dev/null
fi
