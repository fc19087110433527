#!/usr/bin/env bash
# Installs what Cantorivelle needs from Debian's packages (only what is
# missing), then configures and builds it in build/. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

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
  libpng-dev libsndfile1-dev libcli11-dev zlib1g-dev
  libsdl2-dev
  libpugixml-dev               # the MusicXML score
  console-setup-linux          # the VGA font of the text screens
)
suite_packages=(libgtest-dev)
test_packages=(
  libx11-dev libxtst-dev xvfb xauth xdotool imagemagick x11-utils x11-xserver-utils  # the window under Xvfb
  openbox python3-pil                                                                # its scaling under a window manager
  python3 python3-mido timidity fluid-soundfont-gm                                   # the MIDI file read back
  clang libclang-rt-dev valgrind                                                     # sanitizers, fuzzing
  libbenchmark-dev time sox                                                          # bench/run.sh
  musescore3 lilypond                                                                # the MusicXML score opened
  chromium chromium-driver python3-selenium                                          # the page in a browser
  sox e2fsprogs                                                                      # output cases: a WAV read from a pipe, chattr
  lintian desktop-file-utils appstream man-db bash-completion librsvg2-bin          # the package's files
)
package_packages=(dpkg-dev)  # scripts/package.sh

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

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# Options can add a package twice.
mapfile -t missing < <(printf '%s\n' ${missing[@]+"${missing[@]}"} | awk 'NF && !seen[$0]++')

if (( ${#missing[@]} )); then
  install_line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  as_root=()
  if (( EUID != 0 )); then
    if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
      echo "scripts/setup.sh: these Debian packages are missing: ${missing[*]}" >&2
      echo "Installing them needs root, and sudo is missing or asks for a password. As root, run:" >&2
      echo >&2
      echo "  $install_line" >&2
      echo >&2
      echo "then run this script again." >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  log=$(mktemp -t cantorivelle-apt.XXXXXX.log)
  echo "Installing: ${missing[*]}"
  echo "apt's output goes to $log"
  if ! { "${as_root[@]}" apt-get update -q &&
         "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
           -o DPkg::Lock::Timeout=900 "${missing[@]}"; } >"$log" 2>&1 </dev/null; then
    cat "$log" >&2
    echo "scripts/setup.sh: apt-get failed (its output is above and in $log)" >&2
    exit 1
  fi
fi

if (( build )); then
  tests=ON
  (( program_only )) && tests=OFF
  echo "Building in build/ (make's progress hidden; errors and warnings shown)"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANTORIVELLE_TESTS="$tests" >/dev/null
  cmake --build build -j "$(nproc)" >/dev/null
fi
