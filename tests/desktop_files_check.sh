#!/usr/bin/env bash
# Checks the files that make Cantorivelle a desktop program, installed in a
# tree, with the programs that read them on a desktop:
#   desktop_files_check.sh TREE        a tree holding usr/ (an unpacked package)
#   desktop_files_check.sh --build DIR installs the build DIR into a new tree first
# The menu entry (desktop-file-validate), the AppStream metainfo
# (appstreamcli), the manual page (man), the icon (librsvg, ImageMagick) and
# the bash completion (bash-completion) are each checked; every option of the
# program's --help must be in the manual page and in the completion.
set -euo pipefail

fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }  # ctest counts it as skipped
for tool in desktop-file-validate appstreamcli man rsvg-convert compare identify; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup.sh --for-tests installs it)"
done
[[ -f /usr/share/bash-completion/bash_completion ]] || skip "bash-completion is missing (scripts/setup.sh --for-tests installs it)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ ${1:-} == --build ]]; then
  tree=$work/tree
  DESTDIR=$tree cmake --install "$2" --prefix /usr >/dev/null
else
  tree=$(cd "$1" && pwd)
fi

program=$tree/usr/bin/cantorivelle
share=$tree/usr/share
[[ -x $program ]] || fail "no program at $program"
mapfile -t desktop_entries < <(find "$share/applications" -name '*.desktop')
(( ${#desktop_entries[@]} == 1 )) || fail "expected one desktop entry, found ${#desktop_entries[@]}"
entry=${desktop_entries[0]}
app_id=$(basename "$entry" .desktop)
echo "application id: $app_id"

# The menu entry: desktop-file-validate exits 0 even when it reports errors.
report=$(desktop-file-validate "$entry" 2>&1) || true
[[ -z $report ]] || fail "desktop-file-validate: $report"
grep -qx "Icon=$app_id" "$entry" || fail "the desktop entry's icon is not $app_id"
grep -qx "Exec=cantorivelle %f" "$entry" || fail "the desktop entry does not start cantorivelle with the file opened"
grep -qx "MimeType=audio/midi;audio/x-midi;" "$entry" || fail "the desktop entry does not open MIDI files"
# The window's class is the entry's name (window_e2e.sh reads it with xprop).
grep -qx "StartupWMClass=$app_id" "$entry" || fail "the desktop entry's StartupWMClass is not $app_id"
grep -qx "Exec=cantorivelle --continue" "$entry" || fail "the desktop entry has no action that continues the last melody"
for key in Name GenericName Comment; do
  grep -q "^$key\[fr\]=." "$entry" || fail "the desktop entry has no French $key"
done

# The metainfo, alone and with the entry and icons beside it.
metainfo=$share/metainfo/$app_id.metainfo.xml
[[ -f $metainfo ]] || fail "no metainfo at $metainfo"
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli validate"; }
appstreamcli validate-tree --pedantic --no-net "$tree" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli validate-tree"; }
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"

# The options as the program itself lists them.
mapfile -t options < <("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
(( ${#options[@]} >= 3 )) || fail "no options read from --help"

# The manual page, in section 1: man renders it without a warning.
manual=$(find "$share/man/man1" -name 'cantorivelle.1*')
[[ -n $manual ]] || fail "no manual page in section 1"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man --warnings: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$manual" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION KEYS OPTIONS FILES "EXIT STATUS" EXAMPLES; do
  grep -qx "$section" <<<"$text" || fail "the manual page has no $section section"
done
for option in "${options[@]}"; do
  grep -qE -- "^ +(-[a-z], )?$option( |,|$)" <<<"$text" || fail "the manual page's OPTIONS do not explain $option"
done

# The icon: every size is drawn at its size, and the SVG as librsvg draws it
# matches the pixels at whole multiples of its 64-unit grid.
icons=$share/icons/hicolor
for size in 16 22 24 32 48 64 128 256; do
  png=$icons/${size}x$size/apps/$app_id.png
  [[ $(identify -format '%wx%h' "$png") == "${size}x$size" ]] || fail "$png is not ${size}x$size"
done
svg=$icons/scalable/apps/$app_id.svg
for size in 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -b black "$svg" -o "$work/svg.png"
  differing=$(compare -metric AE "$work/svg.png" "$icons/${size}x$size/apps/$app_id.png" null: 2>&1) || true
  [[ $differing == 0 ]] || fail "the SVG drawn at $size px differs from the PNG in $differing pixels"
done

# The bash completion, found by bash-completion's own loader in the tree.
mkdir -p "$work/files/folder"
touch "$work/files/"{tune.mid,tune.wav,screen.png,notes.txt}
completions=$(cd "$work/files" && PATH=$tree/usr/bin:$PATH XDG_DATA_DIRS=$share bash --norc -c '
  source /usr/share/bash-completion/bash_completion
  _completion_loader cantorivelle
  complete_words() {
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
    local function=$(complete -p cantorivelle | sed -n "s/.*-F \([^ ]*\).*/\1/p")
    "$function" cantorivelle "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "
  }
  complete_words cantorivelle --
  complete_words cantorivelle --mi
  complete_words cantorivelle --midi ""
  complete_words cantorivelle --headless --wav ""')
expected="$(printf '%s\n' "${options[@]}" | paste -sd ' ')
--midi --midi-in
folder tune.mid
folder tune.wav"
[[ $completions == "$expected" ]] ||
  fail "bash completion gave"$'\n'"$completions"$'\n'"where this was expected:"$'\n'"$expected"

echo "desktop files: entry, metainfo, manual page, icon and completion all accepted"
