#!/usr/bin/env bash
# Checks the page's JavaScript (src/hosts/web) with ESLint, as eslint.config.js sets it.
# ESLint comes from the npm registry, installed once into build-web-lint/
# (nothing of it goes into the checkout); npm itself from Debian's packages when it is missing.
# Usage: scripts/lint-web.sh [--help]
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
source scripts/lib/install_packages.sh

if [[ "${1:-}" == "--help" ]]; then
  sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
elif (( $# )); then
  echo "scripts/lint-web.sh: unknown option '$1' (it takes none; --help tells more)" >&2
  exit 2
fi

command -v npm >/dev/null || install_missing_packages scripts/lint-web.sh npm
tools=$PWD/build-web-lint
wanted=(eslint@9 @eslint/js@9 globals@17)
# Installed again only when the list above changes.
if [[ ! -x $tools/node_modules/.bin/eslint || "$(cat "$tools/installed" 2>/dev/null)" != "${wanted[*]}" ]]; then
  rm -rf "$tools" && mkdir -p "$tools"
  echo "lint-web: installing ${wanted[*]} into $tools"
  npm install --prefix "$tools" --no-save --no-audit --no-fund --loglevel=error "${wanted[@]}" >/dev/null
  echo "${wanted[*]}" > "$tools/installed"
fi
"$tools/node_modules/.bin/eslint" --max-warnings 0 .
echo "lint-web: ESLint $("$tools/node_modules/.bin/eslint" --version) finds nothing in the page's JavaScript"
