# Sourced by scripts/run and scripts/test: installs the Debian packages that
# building, testing and running need, when any of them is missing.
QUORVANE_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libavcodec-extra  # the same libraries, with the AMR encoders of the 3GP and BlackBerry rows
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
)

quorvane_install_deps() {
  local missing=()
  local pkg
  for pkg in "${QUORVANE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# QUORVANE_JOBS limits the parallel build jobs (default: Ninja's own choice).
quorvane_build() {
  local dir=$1; shift
  cmake -S "$QUORVANE_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" ${QUORVANE_JOBS:+-j "$QUORVANE_JOBS"}
}
