#!/usr/bin/env bash
# Builds Cantorivelle's Debian binary package in build-package/ and prints
# the path of the .deb as its last line. Install it with
#   sudo apt install ./build-package/cantorivelle_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [[ $# -gt 0 ]]; then
  [[ $1 == --help ]] || { echo "scripts/package.sh: unknown option '$1'" >&2; }
  sed -n '2,4s/^# \{0,1\}//p' "$0"
  [[ $1 == --help ]] && exit 0 || exit 2
fi

scripts/setup.sh --for-program --for-package --no-build

version=$(sed -n 's/^project(cantorivelle VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
metainfo_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' desktop/cantorivelle.metainfo.xml.in | head -n 1)
if [[ $changelog_version != "$version" || $metainfo_version != "$version" ]]; then
  echo "scripts/package.sh: the version is $version in CMakeLists.txt, $changelog_version in" \
       "packaging/changelog and $metainfo_version in the metainfo's latest release" >&2
  exit 1
fi
architecture=$(dpkg --print-architecture)
# Files in the package carry the date of the release.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
export SOURCE_DATE_EPOCH

# Debian's flags, hardening included (fortify, stack protector, relro,
# bindnow), for this build only: the sanitizer and fuzz builds keep their own.
# They alone set the optimisation (-O2), as in Debian's own packages.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
build=$root/build-package
echo "Building in $build (with dpkg-buildflags)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCANTORIVELLE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

tree=$build/tree
rm -rf "$tree"
DESTDIR=$tree cmake --install "$build" >/dev/null

# What dh_strip, dh_compress, dh_installdocs and dh_fixperms would do.
umask 022
mapfile -t binaries < <(find "$tree" -type f \( -perm -u+x -o -name '*.so' \) -exec sh -c \
  'head -c 4 "$1" | grep -q "ELF"' sh {} \; -print | sort)
for binary in "${binaries[@]}"; do
  if [[ $binary == *.so ]]; then
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$binary"
  else
    strip --remove-section=.comment --remove-section=.note "$binary"
  fi
done
find "$tree/usr/share/man" -type f -exec gzip -9n {} +
doc=$tree/usr/share/doc/cantorivelle
mkdir -p "$doc"
gzip -9nc packaging/changelog >"$doc/changelog.gz"
cp packaging/copyright "$doc/copyright"
find "$tree" -type d -exec chmod 0755 {} +
find "$tree" -type f -exec chmod 0644 {} +
for binary in "${binaries[@]}"; do
  [[ $binary == *.so ]] || chmod 0755 "$binary"
done

# The libraries the binaries link, as dependencies; dpkg-shlibdeps wants to
# be run beside a debian/control.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir -p "$shlibs/debian"
printf 'Source: cantorivelle\n\nPackage: cantorivelle\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[[ -n $depends ]] || { echo "scripts/package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$tree/DEBIAN"
installed_size=$(du -sk --apparent-size --exclude=DEBIAN "$tree" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCHITECTURE@/$architecture/" \
    -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/$depends/" packaging/control.in >"$tree/DEBIAN/control"
(cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$tree/DEBIAN/md5sums"
chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"

deb=$build/cantorivelle_${version}_${architecture}.deb
dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null
echo "$deb"
