# Sourced by the other scripts: installs missing packages, configures and builds.
set -euo pipefail
QX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QX_BUILD=${QX_BUILD:-$QX_ROOT/build}
# Paths inside the tree count relative to it, so a clone elsewhere on the
# same machine compiles from the same cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$QX_ROOT}
# Nor does the build folder's own path enter the cache key (it only names
# files in the debug information).
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The targets read their common headers precompiled; ccache caches such
# compilations only when told the header's macros and time stamps may be
# taken as they are.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

# Installs what scripts/packages.txt lists and is missing. Skipped while the
# list is the one last found complete (its hash stamped in the build folder).
qx_install_packages() {
  local list="$QX_ROOT/scripts/packages.txt" stamp="$QX_BUILD/.packages-stamp" hash
  hash=$(sha256sum "$list" | cut -d' ' -f1)
  [[ -f "$stamp" && "$(cat "$stamp")" == "$hash" ]] && return 0
  local missing=()
  while read -r p; do
    [[ -z "$p" || "$p" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done <"$list"
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  mkdir -p "$QX_BUILD"
  echo "$hash" >"$stamp"
}

# Configures the build folder when it is new or options are given, then
# builds QX_TARGETS (every target when empty) with QX_JOBS jobs (one a core
# when unset).
qx_build() {
  if [[ ! -f "$QX_BUILD/build.ninja" || $# -gt 0 ]]; then
    cmake -S "$QX_ROOT" -B "$QX_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  fi
  local targets=()
  [[ -n "${QX_TARGETS:-}" ]] && targets=(--target $QX_TARGETS)
  cmake --build "$QX_BUILD" --parallel "${QX_JOBS:-$(nproc)}" "${targets[@]}"
}
