# Sourced by scripts/run and scripts/test: installs the Debian packages that
# building, testing and running need, when any of them is missing.
QUORVANE_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  locales xvfb openbox x11-utils
  parallel
  slurm-wlm munge  # a one-node Slurm cluster for the Slurm recipe's test (tests/cli/slurm_recipe.sh)
  time  # GNU time: the peak memory of each process bench/peers measures
)
# The window tests run a batch under a locale that writes decimals with a comma.
QUORVANE_TEST_LOCALE=de_DE
# The same library with more encoders (AMR for the 3GP and BlackBerry rows).
# It replaces libavcodec59, so it is installed on its own after the rest;
# without it those rows end in "Fail" naming the missing encoder.
QUORVANE_LIBRARY_FLAVOUR=libavcodec-extra

quorvane_install_deps() {
  local missing=()
  local pkg
  for pkg in "${QUORVANE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  local flavour=
  dpkg-query -W -f='${Status}' "$QUORVANE_LIBRARY_FLAVOUR" 2>/dev/null | grep -q 'install ok installed' ||
    flavour=$QUORVANE_LIBRARY_FLAVOUR
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  [ ${#missing[@]} -eq 0 ] && [ -z "$flavour" ] && { quorvane_make_locale; return 0; }
  "${sudo[@]}" apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  if [ -n "$flavour" ]; then
    echo "Installing: $flavour"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$flavour" ||
      echo "warning: $flavour could not be installed; the AMR formats will not convert" >&2
  fi
  quorvane_make_locale
}

# Compiles the test locale when the system does not have it yet.
quorvane_make_locale() {
  locale -a 2>/dev/null | grep -qix "$QUORVANE_TEST_LOCALE.utf8" && return 0
  echo "Making the locale $QUORVANE_TEST_LOCALE.UTF-8"
  "${sudo[@]}" localedef -i "$QUORVANE_TEST_LOCALE" -f UTF-8 "$QUORVANE_TEST_LOCALE.UTF-8"
}

# quorvane_configure DIR [cmake arguments...]: a Ninja build folder of the
# project, optimised with debug information.
quorvane_configure() {
  local dir=$1; shift
  cmake -S "$QUORVANE_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# quorvane_build DIR [cmake arguments...]: configures DIR and builds everything.
# QUORVANE_JOBS limits the parallel build jobs (default: Ninja's own choice).
quorvane_build() {
  quorvane_configure "$@"
  cmake --build "$1" ${QUORVANE_JOBS:+-j "$QUORVANE_JOBS"}
}

# quorvane_build_targets DIR TARGET...: builds those of the targets the
# configured DIR has (a front end may be absent, e.g. the window without Qt).
quorvane_build_targets() {
  local dir=$1 target known=() present=(); shift
  mapfile -t known < <(cmake --build "$dir" --target help | sed -n 's/: phony$//p')
  for target in "$@"; do
    printf '%s\n' "${known[@]}" | grep -qxF "$target" && present+=("$target")
  done
  [ ${#present[@]} -gt 0 ] || return 0
  cmake --build "$dir" --target "${present[@]}" ${QUORVANE_JOBS:+-j "$QUORVANE_JOBS"}
}
