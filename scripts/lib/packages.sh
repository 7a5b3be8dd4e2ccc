# The Debian packages that the project's scripts need, and how they get them.
# Sourced by scripts/test, scripts/run, scripts/fuzz and scripts/bench.

NG_BUILD_PACKAGES=(
  cmake ninja-build g++ make
  g++-mingw-w64-x86-64 g++-mingw-w64-i686
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  mingw-w64-x86-64-dev mingw-w64-i686-dev
  libgtest-dev googletest
  libcli11-dev nlohmann-json3-dev
)
# Wine (the 64-bit loader only: these machines cannot run 32-bit Linux
# binaries), its fonts (Marlett draws the caption buttons), a private X server and
# the tools that drive and see it; NSIS builds the installer that the tests install.
NG_TEST_PACKAGES=(wine64 wine fonts-wine xvfb xdotool x11-utils imagemagick util-linux nsis)
# What scripts/release needs besides the build: the installers and the zips.
NG_RELEASE_PACKAGES=(nsis zip)

# ng_install_packages PACKAGE...: installs those that are missing, with apt
# (through sudo when not root).
ng_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq &&
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
