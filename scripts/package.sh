#!/usr/bin/env bash
# Builds Cantorivelle's Debian binary package in build-package/ with
# dpkg-buildpackage and prints the path of the .deb as its last line.
# Install it with apt (as root, or through sudo):
#   apt install ./build-package/cantorivelle_VERSION_ARCH.deb
# --werror makes every warning an error and compiles the tests and benchmarks
# too (scripts/test.sh's warnings phase; the package is the same).
set -euo pipefail
export CANTORIVELLE_RUN_BY=${CANTORIVELLE_RUN_BY:-scripts/package.sh}  # the script that messages about missing packages name
cd "$(dirname "$0")/.."
root=$PWD
usage() { sed -n '2,7s/^# \{0,1\}//p' "$0"; }
werror=0
while (( $# )); do
  case "$1" in
    --werror) werror=1 ;;
    --help) usage; exit 0 ;;
    *) echo "scripts/package.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

scripts/setup.sh --for-program --for packaging --no-build

version=$(sed -n 's/^project(cantorivelle VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
metainfo_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' desktop/cantorivelle.metainfo.xml.in | head -n 1)
if [[ $changelog_version != "$version" || $metainfo_version != "$version" ]]; then
  echo "scripts/package.sh: the version is $version in CMakeLists.txt, $changelog_version in" \
       "debian/changelog and $metainfo_version in the metainfo's latest release" >&2
  exit 1
fi

# dpkg-buildpackage builds inside its source folder and puts the package
# beside it, so it works on a copy in build-package/: the checkout keeps
# nothing of the build.
build=$root/build-package
source=$build/cantorivelle-$version
rm -rf "$source" "$build"/cantorivelle_*
mkdir -p "$source"
tar -C "$root" --exclude='./build*' --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$source" -xf -

configure=()
export DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
if (( werror )); then
  configure=(-DCANTORIVELLE_WERROR=ON -DCANTORIVELLE_TESTS=ON -DCANTORIVELLE_BENCHMARKS=ON)
  DEB_BUILD_OPTIONS+=" nocheck"  # the test suite runs in its own phase
fi
echo "Building in $source (dpkg-buildpackage; its output in $build/build.log)"
export CANTORIVELLE_CONFIGURE="${configure[*]}"
if ! (cd "$source" && dpkg-buildpackage -b --no-sign) >"$build/build.log" 2>&1 </dev/null; then
  grep -E 'error|warning|dh_[a-z_]*: ' "$build/build.log" | tail -n 60 >&2 || true
  echo "scripts/package.sh: dpkg-buildpackage failed (its output: $build/build.log)" >&2
  exit 1
fi
# Warnings are errors only with --werror; without it, show any there were.
grep -E 'warning: ' "$build/build.log" >&2 || true
architecture=$(dpkg --print-architecture)
deb=$build/cantorivelle_${version}_${architecture}.deb
[[ -f $deb ]] || { echo "scripts/package.sh: dpkg-buildpackage made no $deb" >&2; exit 1; }
echo "$deb"
