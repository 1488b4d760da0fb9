# Sourced by test.sh, run.sh and bench/run.sh: installs with apt-get only the Debian packages that
# are missing. Usage: halvane_install_deps [extra packages...]
halvane_packages=(
  cmake ninja-build g++ ccache pkg-config mold clang-format-14
  liblua5.1-0-dev libtinyxml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libisal-dev libenet-dev
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev libpng-dev libmojoshader-dev
)

halvane_install_deps() {
  local wanted=("${halvane_packages[@]}" "$@")
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# A clone in another folder reuses the compiler cache.
halvane_ccache_env() {
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=true
}
