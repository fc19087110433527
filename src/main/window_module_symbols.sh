#!/bin/sh
# window_module_symbols.sh MODULE SCRIPT LIST: of every unversioned symbol
# MODULE leaves undefined, SCRIPT, a linker script that names each as EXTERN
# (so that the executable takes in those parts of its static C++ runtime),
# and LIST, the dynamic list that exports them from the executable, and them
# alone.
set -eu
nm -D --undefined-only "$1" | awk '$1 == "U" && $2 !~ /@/ {print $2}' >"$2.symbols"
awk '{print "EXTERN(" $0 ")"}' "$2.symbols" >"$2.new"
{ echo "{"; awk '{print "  " $0 ";"}' "$2.symbols"; echo "};"; } >"$3.new"
rm "$2.symbols"
mv "$2.new" "$2"
mv "$3.new" "$3"
