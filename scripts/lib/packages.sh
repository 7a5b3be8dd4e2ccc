# The Debian packages that the project's scripts need, and how they get them: the
# one list of them. Sourced by scripts/test, scripts/run, scripts/fuzz,
# scripts/bench, scripts/test-valgrind and scripts/format.

# python3 runs the documentation's examples (tests/tools/DocExamples.py). MinGW-w64
# in its "posix" threading flavour only (the toolchain files take it);
# the metapackages would bring the "win32" flavour too, 110 MB more to fetch.
NG_BUILD_PACKAGES=(
  cmake ninja-build g++ make
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  mingw-w64-x86-64-dev mingw-w64-i686-dev
  libgtest-dev googletest python3
  libcli11-dev nlohmann-json3-dev libasio-dev
  zlib1g-dev libz-mingw-w64-dev
)
# Wine (the 64-bit loader only: these machines cannot run 32-bit Linux
# binaries), its fonts (Marlett draws the caption buttons), a private X server and
# the tools that drive and see it; NSIS builds the installer that the tests install,
# zip the portable zip that they unpack and run; dict and dico ask ngdb serve;
# pyglossary converts the exports for import to read back.
NG_TEST_PACKAGES=(wine64 wine fonts-wine xvfb xdotool x11-utils imagemagick util-linux nsis zip
  sdcv dictd dict dictzip dictfmt dico python3-pyglossary)
# What scripts/run needs, and no more: the 64-bit viewer and the native ngdb and
# help compiler built without tests, Wine, a private X server and the tools that
# drive and see it.
NG_RUN_PACKAGES=(cmake ninja-build g++ g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  libcli11-dev nlohmann-json3-dev libasio-dev zlib1g-dev libz-mingw-w64-dev wine64 wine fonts-wine xvfb xdotool imagemagick)
# What the Debian package of ngdb needs to be made and checked without
# installing it (scripts/test and scripts/release): dpkg-deb and dpkg-shlibdeps,
# lintian.
NG_PACKAGE_CHECK_PACKAGES=(dpkg-dev lintian)
# What scripts/release needs besides the build and the above: the installers and
# the zips; man to read the installed package's page, bash-completion to load its
# completion.
NG_RELEASE_PACKAGES=(nsis zip man-db bash-completion)
# The 32-bit build (preset native32): g++ -m32 with a static 32-bit C and C++
# library, run by qemu-user's qemu-i386 (no i386 architecture is added).
NG_NATIVE32_PACKAGES=(g++-multilib qemu-user lib32z1-dev)
# The house style (scripts/format): git lists the files it keeps.
NG_FORMAT_PACKAGES=(clang-format git)
# Fuzzing (scripts/fuzz): clang with libFuzzer and the sanitizers' run-time.
NG_FUZZ_PACKAGES=(cmake ninja-build libgtest-dev clang libclang-rt-14-dev zlib1g-dev
  libcli11-dev nlohmann-json3-dev libasio-dev)
# Valgrind's memcheck over the native tests (scripts/test-valgrind).
NG_VALGRIND_PACKAGES=(cmake ninja-build g++ libgtest-dev valgrind zlib1g-dev
  libcli11-dev nlohmann-json3-dev libasio-dev)
# The benchmarks (scripts/bench): the libraries that ngdb is built on, Google
# Benchmark, SQLite, tre-agrep, `look` from bsdextrautils, dictfmt and dictzip;
# m4 for scripts/bench-serve's dicod, which reads its configuration through m4
# (its package, unpacked and not installed, brings no dependencies).
NG_BENCH_PACKAGES=(cmake ninja-build g++ libgtest-dev googletest zlib1g-dev libcli11-dev nlohmann-json3-dev libasio-dev
  libbenchmark-dev libsqlite3-dev sqlite3 hyperfine time strace gnuplot-nox python3 tre-agrep bsdextrautils
  dictfmt dictzip m4)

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
  # --force-unsafe-io: dpkg unpacks without a sync per file, a large part of the
  # install time of these packages (a power cut during the install is the risk).
  "${sudo[@]}" apt-get update -qq &&
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io \
      "${missing[@]}" >/dev/null
}
