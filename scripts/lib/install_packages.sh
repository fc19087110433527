# Sourced by the scripts that need Debian's packages.
# install_missing_packages SCRIPT PACKAGE...: installs those of the packages
# that are missing, with apt-get, through sudo when not root. A sudo that asks
# for a password asks it when there is a terminal to type it on. Without root
# and without such a sudo, prints the line to run as root and exits 1.
# apt's output goes to a log whose path is printed, and is shown when apt fails.
# Messages name the script the user ran: CANTORIVELLE_RUN_BY, set by the first
# of the project's scripts, or else SCRIPT.
install_missing_packages() {
  local script=${CANTORIVELLE_RUN_BY:-$1} package log
  shift
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  # Callers may name a package twice.
  mapfile -t missing < <(printf '%s\n' ${missing[@]+"${missing[@]}"} | awk 'NF && !seen[$0]++')
  (( ${#missing[@]} )) || return 0

  local as_root=()
  if (( EUID != 0 )); then
    if ! command -v sudo >/dev/null || ! sudo_works "$script" "${missing[*]}"; then
      # One line that works as root and after sudo alike.
      # Without DEBIAN_FRONTEND, console-setup-linux's keyboard-configuration asks for a layout in a terminal.
      local command="sh -c 'apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}'"
      echo "$script: these Debian packages are missing: ${missing[*]}" >&2
      echo "Installing them needs root, and sudo is missing or refused. As root (or after sudo), run:" >&2
      echo >&2
      echo "  $command" >&2
      echo >&2
      echo "then run $script again." >&2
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
    echo "$script: apt-get failed (its output is above and in $log)" >&2
    exit 1
  fi
}

# sudo_works SCRIPT PACKAGES: sudo runs without a password, or asks for it on
# the terminal and is given it; its answer then lasts for the apt-get that follow.
sudo_works() {
  sudo -n true 2>/dev/null && return 0
  # No terminal (a desktop launcher, CI): there is nobody to ask.
  { : </dev/tty; } 2>/dev/null || return 1
  echo "$1: installing $2 needs root: sudo asks for your password." >&2
  sudo -v </dev/tty
}
