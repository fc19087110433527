#!/usr/bin/env bash
# Installs the Debian package on a fresh minimal Debian, as apt does for a
# user who has no terminal (a software centre, a script): no question may be
# asked, and the program must then run there.
#   fresh_debian_install.sh DEB CACHE
# CACHE keeps the minimal bookworm that debootstrap makes, so that a second
# run only copies it. Needs root, debootstrap and Debian's archive; skips
# (77) without them.
set -euo pipefail
deb=$(realpath "$1")
cache=$2
mirror=http://deb.debian.org/debian
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

(( EUID == 0 )) || skip "making a Debian system to install into needs root"
command -v debootstrap >/dev/null || skip "debootstrap is missing (scripts/setup.sh --for package installs it)"
base=$cache/bookworm-minbase
if [[ ! -f $base/.complete ]]; then
  timeout 20 bash -c "exec 3<>/dev/tcp/deb.debian.org/80" 2>/dev/null ||
    skip "Debian's archive ($mirror) cannot be reached"
  echo "-- debootstrap --variant=minbase bookworm (kept in $base)"
  rm -rf --one-file-system "$base"
  mkdir -p "$cache"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 30 "$cache/debootstrap.log"; fail "debootstrap did not make a minimal bookworm"; }
  touch "$base/.complete"
fi

# Each run installs into a fresh copy of the kept system.
root=$(mktemp -d "$cache/run.XXXXXX")
cleanup() {
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
cp -a "$base/." "$root/"
rm -f "$root/.complete"
mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/"
name=$(basename "$deb")

# apt as it runs with nobody at a terminal: input from /dev/null, no
# controlling terminal (setsid), DEBIAN_FRONTEND unset.
echo "-- apt-get install -y ./$name, without a terminal"
in_root() { setsid -w chroot "$root" env -u DEBIAN_FRONTEND "$@" </dev/null; }
in_root apt-get update -q >"$cache/apt.log" 2>&1 || { cat "$cache/apt.log"; fail "apt-get update"; }
status=0
in_root sh -c "cd /tmp && apt-get install -y ./$name" >>"$cache/apt.log" 2>&1 || status=$?
(( status == 0 )) || { tail -n 40 "$cache/apt.log"; fail "apt-get install exited with status $status"; }
for asking in keyboard-configuration console-setup; do
  ! in_root dpkg-query -W -f='${Status}\n' "$asking" 2>/dev/null | grep -q "install ok installed" ||
    fail "$asking came with the package: it asks questions when it installs"
done
grep -q "Configuring keyboard-configuration\|Keyboard layout" "$cache/apt.log" &&
  fail "apt asked for a keyboard layout"

# The installed program, headless, with a few keys: a melody of three notes
# written, played and kept, and its picture (libpng, loaded by name, comes
# from the package's dependencies).
echo "-- cantorivelle --headless there"
printf '88b 2n 22c s' | setsid -w chroot "$root" /usr/bin/cantorivelle --headless \
  --midi /tmp/melody.mid --wav /tmp/melody.wav --screenshot /tmp/melody.png >"$cache/run.log" 2>&1 ||
  { cat "$cache/run.log"; fail "the installed program did not run"; }
[[ $(head -c 4 "$root/tmp/melody.mid") == MThd ]] || fail "no MIDI file kept"
(( $(stat -c %s "$root/tmp/melody.wav") > 44 )) || fail "the WAV holds no sound"
[[ $(head -c 8 "$root/tmp/melody.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "no PNG picture"
echo "installed on a fresh minimal bookworm without a terminal and without a question; ran headless there"
