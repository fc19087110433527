#!/usr/bin/env bash
# Builds the page: build-web/index.html with its .js and .wasm, the same program as the desktop one, compiled to WebAssembly.
# Installs what is missing from Debian's packages (Debian's emscripten), and
# builds the libraries the page links (zlib, libpng, pugixml)
# from Debian's own source packages, at the versions of this machine's -dev
# packages so that the page writes the same bytes as the native program.
# They are kept in build-web-deps/, so a second run only rebuilds the page;
# build-web/ holds the page alone: what a static server may serve.
# Usage: scripts/build-web.sh [--help]
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
source scripts/lib/install_packages.sh
root=$PWD
out=$root/build-web
deps=$root/build-web-deps
prefix=$deps/prefix
jobs=$(nproc)

if [[ "${1:-}" == "--help" ]]; then
  # The comment at the top, up to the first line that is not one.
  sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"
  exit 0
elif (( $# )); then
  echo "scripts/build-web.sh: unknown option '$1' (it takes none; --help tells more)" >&2
  exit 2
fi

# What the native program needs builds its icon tool, which draws the page's
# icons; its -dev packages also give the versions of the libraries' sources
# built for the page (the same releases). Then emscripten.
CANTORIVELLE_RUN_BY=${CANTORIVELLE_RUN_BY:-scripts/build-web.sh} scripts/setup.sh --for-program --no-build
packages=(emscripten dpkg-dev make)
command -v node >/dev/null || packages+=(nodejs)
install_missing_packages scripts/build-web.sh "${packages[@]}"

# Emscripten's JavaScript tools find Debian's acorn and friends here.
export NODE_PATH=/usr/share/nodejs
node_major=$(node -p 'process.versions.node.split(".")[0]')
if (( node_major < 16 )); then
  echo "build-web: node $(node --version) is too old; emscripten needs 16 or later" >&2
  exit 1
fi

# An earlier build kept the libraries inside the page's folder.
if [[ -d $out/deps && ! -e $deps ]]; then
  mv "$out/deps" "$deps"
  grep -rlF "$out/deps" "$deps/prefix" | xargs -r sed -i "s#$out/deps#$deps#g"
fi
rm -rf "$out/deps" "$out/cmake"

# A private list of Debian's source archives, made from the system's own
# binary archives: apt-get source reads it, the system's configuration
# stays as it is.
apt_dir=$deps/apt
apt_options=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root"
             -o "Debug::NoLocking=1")
fetch_sources_list() {
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/sources.list"
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list > "$apt_dir/sources.list"
  fi
  for list in /etc/apt/sources.list.d/*.sources; do
    [[ -e $list ]] || continue
    grep -q 'debian-archive-keyring' "$list" || continue
    sed 's/^Types:.*$/Types: deb-src/' "$list" > "$apt_dir/sources.list.d/$(basename "$list")"
  done
  apt-get "${apt_options[@]}" update -q >/dev/null
}

# Unpacks Debian's source of `binary_package` into $deps/src/SOURCE-VERSION
# and prints that folder: the installed version when the archive still has
# its source, or else the newest one it has of the same upstream release (a
# mirror may carry the security archive's binaries but not its sources).
debian_source() {
  local binary=$1 source installed upstream folder candidate
  source=$(dpkg-query -W -f='${source:Package}' "$binary")
  installed=$(dpkg-query -W -f='${source:Version}' "$binary")
  upstream=${installed%-*}
  for folder in "$deps/src/$source-${installed#*:}" "$deps/src/$source-${upstream#*:}"-*; do
    [[ -f $folder/.unpacked ]] && { echo "$folder"; return; }
  done
  [[ -f $apt_dir/lists/.fetched ]] || { fetch_sources_list; touch "$apt_dir/lists/.fetched"; }
  local fetch=$deps/src/fetch-$source
  for candidate in $installed $(apt-cache "${apt_options[@]}" showsrc "$source" | sed -n 's/^Version: //p' |
                                  sort -u | sort -r -V); do
    [[ $candidate == "$upstream"-* ]] || continue
    rm -rf "$fetch" && mkdir -p "$fetch"
    if (cd "$fetch" && apt-get "${apt_options[@]}" source -q "$source=$candidate" >/dev/null 2>&1); then
      [[ $candidate == "$installed" ]] || echo "build-web: $source $installed has no source here; using $candidate" >&2
      folder=$deps/src/$source-${candidate#*:}
      rm -rf "$folder"
      mv "$(find "$fetch" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$folder"
      rm -rf "$fetch"
      touch "$folder/.unpacked"
      echo "$folder"
      return
    fi
  done
  echo "build-web: no source of $source $upstream could be fetched" >&2
  return 1
}

# Builds one library once for each source version; `stamp` records it.
built() { [[ -f $deps/stamps/$1 ]]; }
mark_built() { mkdir -p "$deps/stamps"; touch "$deps/stamps/$1"; }

# Runs a build step with its output in $deps/logs/NAME.log, shown only when it fails.
quietly() {
  local name=$1
  shift
  mkdir -p "$deps/logs"
  if ! "$@" >>"$deps/logs/$name.log" 2>&1; then
    tail -n 40 "$deps/logs/$name.log" >&2
    echo "build-web: building $name failed; the whole log: $deps/logs/$name.log" >&2
    return 1
  fi
}

mkdir -p "$prefix"
cmake_for_web=(emcmake cmake -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
               -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF)

zlib_source=$(debian_source zlib1g-dev)
if ! built "$(basename "$zlib_source")"; then
  echo "build-web: zlib for the page"
  rm -rf "$deps/build/zlib" && mkdir -p "$deps/build/zlib"
  # zlib's own configure script takes emcc as a plain C compiler.
  (cd "$deps/build/zlib" &&
     quietly zlib env CC=emcc AR=emar RANLIB=emranlib CFLAGS=-O2 "$zlib_source/configure" --static --prefix="$prefix" &&
     quietly zlib make -j "$jobs" libz.a && quietly zlib make install)
  mark_built "$(basename "$zlib_source")"
fi

# build_with_cmake NAME -dev-PACKAGE [CMAKE OPTION]...: that package's source,
# configured for the page, built and installed into $prefix, once.
build_with_cmake() {
  local name=$1 source
  source=$(debian_source "$2")
  shift 2
  built "$(basename "$source")" && return 0
  echo "build-web: $name for the page"
  rm -rf "$deps/build/$name"
  quietly "$name" "${cmake_for_web[@]}" -S "$source" -B "$deps/build/$name" "$@"
  quietly "$name" cmake --build "$deps/build/$name" -j "$jobs"
  quietly "$name" cmake --install "$deps/build/$name"
  mark_built "$(basename "$source")"
}

build_with_cmake libpng libpng-dev -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix"
build_with_cmake pugixml libpugixml-dev -DPUGIXML_BUILD_TESTS=OFF

# The icons, drawn by the program's own code, built for this machine.
echo "build-web: the icons"
rm -f "$deps/logs/icons.log"
quietly icons cmake -S "$root" -B "$deps/native" -DCMAKE_BUILD_TYPE=Release -DCANTORIVELLE_TESTS=OFF
quietly icons cmake --build "$deps/native" -j "$jobs" --target icon_files
rm -rf "$deps/icons"
quietly icons "$deps/native/src/main/icon_files" "$deps/icons" cantorivelle

echo "build-web: the page"
rm -f "$deps/logs/page.log"
quietly page env PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/share/pkgconfig" \
  "${cmake_for_web[@]}" -Wno-dev -S "$root" -B "$deps/page" -DCANTORIVELLE_TESTS=OFF -DZLIB_ROOT="$prefix"
quietly page cmake --build "$deps/page" -j "$jobs" --target cantorivelle_page
grep -A 3 'warning:' "$deps/logs/page.log" >&2 || true  # the program's own warnings stay in sight
rm -rf "$out" && mkdir -p "$out/icons"
cp "$root/src/hosts/web/index.html" "$out/"
cp "$deps/page/page/cantorivelle.js" "$deps/page/page/cantorivelle.wasm" "$out/"
cp "$root"/src/hosts/web/page/*.js "$out/"  # the page's own modules
cp "$root/src/hosts/web/manifest.webmanifest" "$out/"
cp "$deps/icons/scalable/apps/cantorivelle.svg" "$out/icons/"
for size in 32 48 64 128 256; do
  cp "$deps/icons/${size}x$size/apps/cantorivelle.png" "$out/icons/cantorivelle-$size.png"
done
# The service worker keeps every file of the page.
kept=$(cd "$out" && find . -type f ! -name index.html ! -name service_worker.js -printf "'%P'\n" | sort | paste -sd, -)
sed -i "s|^const kFiles = \['./'\];\$|const kFiles = ['./', $kept];|" "$out/service_worker.js"
grep -q "^const kFiles = \['./', '" "$out/service_worker.js" || { echo "build-web: the service worker's list of files was not written" >&2; exit 1; }
echo "build-web: $out/index.html ($(stat -c %s "$out/cantorivelle.wasm") bytes of WebAssembly)"
