# Adding Debian packages, never taking any away. Sourced by the scripts.
#
# add_packages PACKAGE...   installs those of PACKAGE... that are missing
# add_build_deps DIR        installs the Build-Depends of DIR/debian/control
# can_add PACKAGE...        true when installing them would remove nothing
#
# apt is asked first, with a simulation: when anything would have to be
# removed (a package in conflict with one the machine has), nothing is
# installed and one line says what would go and why. The real run carries
# --no-remove as well, so apt stops rather than remove anything.

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Sets `missing` to those of the arguments that are not installed.
missing_of() {
  missing=()
  local p
  for p in "$@"; do
    installed "$p" || missing+=("$p")
  done
}

_apt_get() {
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=120 "$@"
}

# The package lists are brought up to date once per script.
_apt_updated=0
_apt_update() {
  [ "$_apt_updated" -eq 1 ] && return 0
  _apt_get update -q >&2 || return 1
  _apt_updated=1
}

# Sets `removed` to what `apt-get ARGS...` would remove; fails when apt
# cannot resolve the request at all.
_would_remove() {
  local out
  removed=()
  out=$(LC_ALL=C apt-get -s -q -o Debug::NoLocking=1 "$@" 2>&1) || {
    printf '%s\n' "$out" | grep -E '^(E:|  )' >&2
    return 1
  }
  mapfile -t removed < <(printf '%s\n' "$out" | sed -n 's/^Remv \([^ ]*\).*/\1/p')
}

# Refuses, in one line, a request that would remove packages.
# refuse_hint, when set, says what the user can do instead.
_refuse() {
  local what=$1
  echo "No se instala nada: instalar $what quitaría ${removed[*]} (chocan con lo que hay instalado) y Sonarium nunca quita paquetes; ${refuse_hint:-instale usted lo que falta con apt-get si decide quitar eso, o siga sin ello}." >&2
}

can_add() {
  missing_of "$@"
  [ ${#missing[@]} -eq 0 ] && return 0
  _apt_update || return 1
  _would_remove install --no-install-recommends "${missing[@]}" || return 1
  [ ${#removed[@]} -eq 0 ]
}

add_packages() {
  missing_of "$@"
  [ ${#missing[@]} -eq 0 ] && return 0
  _apt_update || return 1
  _would_remove install --no-install-recommends "${missing[@]}" || return 1
  if [ ${#removed[@]} -gt 0 ]; then
    _refuse "${missing[*]}"
    return 1
  fi
  echo "Instalando: ${missing[*]}" >&2
  _apt_get install -y -q --no-install-recommends --no-remove "${missing[@]}" >&2
}

add_build_deps() {
  local dir=$1
  (cd "$dir" && dpkg-checkbuilddeps 2>/dev/null) && return 0
  _apt_update || return 1
  _would_remove build-dep --no-install-recommends "$dir" || return 1
  if [ ${#removed[@]} -gt 0 ]; then
    _refuse "las dependencias de compilación de debian/control"
    return 1
  fi
  echo "Instalando las dependencias de compilación de debian/control" >&2
  _apt_get build-dep -y -q --no-install-recommends --no-remove "$dir" >&2
}
