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
  --for GROUP    also what this group needs (may be given more than once):
                 a phase of scripts/test.sh (suite, warnings, package,
                 sanitizers, threads, fuzz, valgrind, web), quick (the suite without
                 the notation programs), packaging (scripts/package.sh) or
                 bench (bench/run.sh)
  --for-tests    every group: all that scripts/test.sh and bench/run.sh use
  --for-package  the same as --for packaging
  --no-build     install, but do not build
  --help         show this help

Packages are installed with apt-get, through sudo when you are not root.
Without root and without a working sudo, it prints the line to run as root.
EOF
}

# Package groups; each option adds its groups.
program_packages=(
  build-essential cmake pkg-config
  libpng-dev libcli11-dev zlib1g-dev
  libsdl2-dev
  libpugixml-dev               # the MusicXML score
  libacl1-dev libattr1-dev     # a replaced file keeps its ACL and extended attributes
  console-setup-linux          # the VGA font, built into the program
)
suite_build_packages=(libgtest-dev libsndfile1-dev libx11-dev libxtst-dev)  # build/ with its tests (libsndfile reads every WAV back)
window_packages="xvfb xauth xdotool imagemagick x11-utils x11-xserver-utils tesseract-ocr"  # the window under Xvfb; its dialogs read
desktop_packages="desktop-file-utils appstream man-db bash-completion librsvg2-bin"  # the package's files
declare -A groups=(
  [quick]="${suite_build_packages[*]} $window_packages
    openbox python3-pil                                # its scaling under a window manager
    python3 python3-mido timidity fluid-soundfont-gm   # the MIDI file read back
    sox e2fsprogs                                      # output cases: a WAV read from a pipe, chattr
    strace                                             # no font file read
    acl attr                                           # output cases: getfacl, getfattr
    $desktop_packages"
  [notation]="musescore3 lilypond poppler-utils abcmidi"  # the MusicXML score opened and its pages counted, abc2midi
  [packaging]="dpkg-dev debhelper
    libgtest-dev libsndfile1-dev libx11-dev python3"   # scripts/package.sh, with the quick tests (dh_auto_test)
  [warnings]="${suite_build_packages[*]} dpkg-dev debhelper clang libbenchmark-dev"
  [package]="dpkg-dev debhelper lintian $desktop_packages $window_packages
    libgtest-dev libsndfile1-dev libx11-dev python3    # the package build's quick tests
    autopkgtest                                        # debian/tests, run on this machine
    debootstrap"                                       # a fresh minimal Debian to install it on
  [fuzz]="clang libclang-rt-dev"
  [valgrind]="${suite_build_packages[*]} valgrind"
  [web]="${suite_build_packages[*]} chromium chromium-driver python3-selenium
    xvfb xdotool"                                      # Caps Lock typed into a Chromium window
  [bench]="${suite_build_packages[*]} $window_packages libbenchmark-dev time sox clang libclang-rt-dev
    chromium chromium-driver python3-selenium"
)
# ESLint for the page comes through npm (scripts/lint-web.sh): Debian's, unless a Node.js that has its own is there.
command -v npm >/dev/null || groups[web]+=" npm"
groups[suite]="${groups[quick]} ${groups[notation]}"
groups[sanitizers]=${groups[suite]}
groups[threads]="${groups[suite]} clang libclang-rt-dev"

build=1 program_only=0 wanted=()
while (( $# )); do
  case "$1" in
    --for-program) program_only=1 ;;
    --for)
      [[ -n ${2:-} && -n ${groups[${2:-}]+known} ]] || {
        echo "scripts/setup.sh: --for needs one of: ${!groups[*]}" >&2; exit 2; }
      wanted+=("$2"); shift ;;
    --for-tests) wanted+=("${!groups[@]}") ;;
    --for-package) wanted+=(packaging) ;;
    --no-build) build=0 ;;
    --help) usage; exit 0 ;;
    *) echo "scripts/setup.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

packages=("${program_packages[@]}")
(( program_only )) || packages+=("${suite_build_packages[@]}")
for group in ${wanted[@]+"${wanted[@]}"}; do
  # A group is words, with comments after a '#' on any of its lines.
  read -r -a members <<<"$(sed 's/#.*//' <<<"${groups[$group]}" | tr '\n' ' ')"
  packages+=("${members[@]}")
done

install_missing_packages scripts/setup.sh "${packages[@]}"

if (( build )); then
  tests=ON
  (( program_only )) && tests=OFF
  echo "Building in build/ (make's progress hidden; errors and warnings shown)"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANTORIVELLE_TESTS="$tests" >/dev/null
  cmake --build build -j "$(nproc)" >/dev/null
fi
