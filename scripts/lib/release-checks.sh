# The checks of a release, in one place: scripts/release runs them on what it
# makes, scripts/test on every change (the Debian package it builds, and the
# setup, zip and staged files of its 64-bit Windows build). Sourced; every check
# prints each fault on stderr as "FILE: what is wrong: how to mend it" and
# returns non-zero when it found one. Run from the top of the sources. Also the
# build of a release's preset, which scripts/release and scripts/deb/make-deb share.

# The files of the Debian package, besides its folders: what `dpkg-deb --contents`
# must list, each with its mode. scripts/deb/make-deb lays them out.
NG_DEB_FILES=(
  "0755 usr/bin/ngdb"
  "0644 usr/share/bash-completion/completions/ngdb"
  "0644 usr/share/doc/ngdb/changelog.gz"
  "0644 usr/share/doc/ngdb/copyright"
  "0644 usr/share/man/man1/ngdb.1.gz"
)

ng_release_fault() {
  echo "release check: $*" >&2
}

# ng_count_fault TEXT...: reports a fault as ng_release_fault does, and counts it
# in the local `faults` of the check that calls it (a bash function sees its
# caller's locals).
ng_count_fault() {
  ng_release_fault "$@"
  faults=$((faults + 1))
}

# ng_build_preset PRESET LOG-DIR: configures and builds the CMake preset PRESET,
# each step's output in LOG-DIR (PRESET-configure.log, PRESET-build.log). When a
# step fails it prints the end of the step's log and which step failed, and
# returns 1.
ng_build_preset() {
  local preset=$1 logs=$2
  if ! cmake --preset "$preset" >"$logs/$preset-configure.log" 2>&1; then
    tail -n 40 "$logs/$preset-configure.log"
    echo "configuring $preset failed: all of its output is in $logs/$preset-configure.log" >&2
    return 1
  fi
  if ! cmake --build --preset "$preset" >"$logs/$preset-build.log" 2>&1; then
    tail -n 60 "$logs/$preset-build.log"
    echo "building $preset failed: all of its output is in $logs/$preset-build.log" >&2
    return 1
  fi
}

# ng_release_version: prints the project's version, from CMakeLists.txt.
ng_release_version() {
  local version
  version=$(sed -nE 's/^project\(NamesGlossary VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' CMakeLists.txt)
  if [ -z "$version" ]; then
    ng_release_fault "CMakeLists.txt: no project version: give it as 'project(NamesGlossary VERSION X.Y.Z ...)'"
    return 1
  fi
  echo "$version"
}

# ng_check_changelog VERSION: a version is released only with its section in the
# changelog, "## [6.0.0] - 2026-12-16".
ng_check_changelog() {
  local version=$1
  grep -qE "^## \[${version//./\\.}\] - [0-9]{4}-[0-9]{2}-[0-9]{2}\$" CHANGELOG.md && return 0
  ng_release_fault "CHANGELOG.md: no section for version $version (the version in CMakeLists.txt):" \
    "add '## [$version] - YYYY-MM-DD' with what changed, or set the version that it describes"
  return 1
}

# ng_deb_depends PROGRAM WORK-DIR: prints the Depends of a package that holds
# PROGRAM, as dpkg-shlibdeps finds them (it wants a debian/control beside it:
# WORK-DIR gets one, and dpkg-shlibdeps.log).
ng_deb_depends() {
  local program work=$2
  program=$(realpath "$1")
  rm -rf "$work"
  mkdir -p "$work/debian"
  printf 'Source: ngdb\n\nPackage: ngdb\nArchitecture: amd64\n' >"$work/debian/control"
  (cd "$work" && dpkg-shlibdeps -O "$program" 2>dpkg-shlibdeps.log) | sed -n 's/^shlibs:Depends=//p'
}

ng_pe_format() {
  "$1" -f "$2" 2>/dev/null | sed -nE 's/.*file format (pei-[a-z0-9-]+).*/\1/p'
}

# ng_check_windows_build BUILD-DIR ARCH VERSION: the setup program, the portable
# zip and the staged files of one Windows build (ARCH win64 or win32) against
# the release's list of files (package/shipped.txt, made by
# scripts/installer/stage.cmake, with a SHA-256 each): every program of the
# right bitness, the license, the notices and the changelog listed, every listed
# file in the zip and nothing else, every staged file with its listed digest.
ng_check_windows_build() {
  local build=$1 arch=$2 version=$3 faults=0 objdump format file program
  if [ "$arch" = win64 ]; then
    objdump=x86_64-w64-mingw32-objdump format=pei-x86-64
  else
    objdump=i686-w64-mingw32-objdump format=pei-i386
  fi
  local name=NamesGlossary-$version-$arch package=$build/package
  local list=$package/shipped.txt stage=$package/$name
  if [ ! -s "$list" ]; then
    ng_release_fault "$list: missing: the build of $build makes it (scripts/installer/stage.cmake); build it again"
    return 1
  fi
  for file in NamesGlossary.exe lin7m.hlp ngdb.exe Database/nmean.tre LICENSE.txt THIRD-PARTY-NOTICES.txt \
    CHANGELOG.txt; do
    grep -q " $file\$" "$list" ||
      ng_count_fault "$list: does not list $file: ship it with its ng_ship line in scripts/installer/stage.cmake"
  done
  local setup=$package/$name-setup.exe zip=$package/$name.zip
  for file in "$setup" "$zip"; do
    [ -f "$file" ] || ng_count_fault "$file: missing: build the targets ng_setup and ng_zip of $build"
  done
  if [ -f "$setup" ] && [ "$(ng_pe_format "$objdump" "$setup")" != "$format" ]; then
    ng_count_fault "$setup: not a $format program: build it with the $arch toolchain"
  fi
  local expected listed
  expected=$(cut -d ' ' -f 3- "$list" | LC_ALL=C sort | tr '\n' ' ')
  if [ -f "$zip" ]; then
    listed=$(zip -sf "$zip" | sed -nE "s|^ *$name/||p" | LC_ALL=C sort | tr '\n' ' ')
    [ "$listed" = "$expected" ] ||
      ng_count_fault "$zip: holds $listed; its list $list gives $expected: build ng_zip again from the list"
  fi
  if [ ! -d "$stage" ]; then
    ng_count_fault "$stage: missing: stage the files (build the target ng_setup of $build)"
    [ "$faults" -eq 0 ]
    return
  fi
  # The list's path made absolute first: the digests are checked from inside the
  # staging folder, and BUILD-DIR may be relative or absolute.
  local list_path
  list_path=$(realpath "$list")
  if ! (cd "$stage" && awk '{ print $2 "  " substr($0, index($0, $3)) }' "$list_path" |
    sha256sum --quiet -c - >/dev/null 2>&1); then
    ng_count_fault "$stage: a staged file differs from its digest in $list: stage the files again (build the target ng_setup)"
  fi
  for program in NamesGlossary.exe ngdb.exe; do
    [ "$(ng_pe_format "$objdump" "$stage/$program")" = "$format" ] ||
      ng_count_fault "$stage/$program: not a $format program: build it with the $arch toolchain"
  done
  local crlf_lines
  crlf_lines=$(grep -c $'\r$' "$stage/README.txt" 2>/dev/null)
  [ "${crlf_lines:-0}" -gt 0 ] ||
    ng_count_fault "$stage/README.txt: no Windows line ends: stage it as a template (scripts/installer/stage.cmake)"
  [ "$faults" -eq 0 ]
}

# ng_check_ngdb_answers PROGRAM VERSION WHAT: PROGRAM (a path, or ngdb on the
# PATH) says "ngdb VERSION" to --version and prints its license and notices to
# --version --verbose; WHAT names it in a fault.
ng_check_ngdb_answers() {
  local program=$1 version=$2 what=$3 faults=0 line
  line=$("$program" --version 2>&1)
  [ "$line" = "ngdb $version" ] ||
    ng_count_fault "$what --version says '$line', not 'ngdb $version': build it from these sources (preset release-deb)"
  # The whole output first: grep -q ending a pipe early would fail it under pipefail.
  line=$("$program" --version --verbose 2>&1)
  grep -q 'Permission is hereby granted' <<<"$line" ||
    ng_count_fault "$what --version --verbose prints no license: build it with its notices (ng_notices_source)"
  [ "$faults" -eq 0 ]
}

# ng_check_deb DEB VERSION WORK-DIR: the Debian package of ngdb, without
# installing it: its files and their modes against NG_DEB_FILES, its control
# fields (the version, the dependencies that dpkg-shlibdeps finds for the
# packaged program), the version of its changelog, its copyright file against
# THIRD-PARTY-NOTICES.txt, the packaged ngdb run from the unpacked tree, and
# lintian --pedantic (no tag at all). WORK-DIR gets the unpacked tree and
# lintian.log.
ng_check_deb() {
  local deb=$1 version=$2 work=$3 faults=0
  local fix_layout="lay it out in scripts/deb/make-deb and list it in NG_DEB_FILES (scripts/lib/release-checks.sh)"
  rm -rf "$work/unpacked"
  mkdir -p "$work/unpacked"
  if ! dpkg-deb -x "$deb" "$work/unpacked" 2>"$work/unpack.log"; then
    ng_release_fault "$deb: dpkg-deb cannot unpack it: $(cat "$work/unpack.log")"
    return 1
  fi

  # ---- its files: exactly those of the list, owned by root, with their modes
  local expected actual
  expected=$(printf '%s\n' "${NG_DEB_FILES[@]}" | LC_ALL=C sort -k 2)
  actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {
      sub(/^\.\//, "", $6); print $1 " " $2 " " $6 }' | LC_ALL=C sort -k 3)
  local want mode path line
  while read -r mode path; do
    line=$(awk -v p="$path" '$3 == p' <<<"$actual")
    if [ -z "$line" ]; then
      ng_count_fault "$deb: lacks $path: $fix_layout"
      continue
    fi
    want=$(awk -v m="$mode" 'BEGIN {
        s = "-"
        for (d = 2; d <= 4; d++) { v = substr(m, d, 1) + 0
          s = s (v >= 4 ? "r" : "-") ((v % 4) >= 2 ? "w" : "-") ((v % 2) ? "x" : "-") }
        print s }')
    [ "$line" = "$want root/root $path" ] ||
      ng_count_fault "$deb: $path is '$line', not '$want root/root': install it with mode $mode in scripts/deb/make-deb"
  done <<<"$expected"
  while read -r _ _ path; do
    [ -n "$path" ] || continue
    grep -qE "^[0-7]+ ${path//./\\.}\$" <<<"$expected" ||
      ng_count_fault "$deb: holds $path, which is not one of the package's files: $fix_layout, or leave it out"
  done <<<"$actual"

  # ---- its control fields and changelog: the project's version
  local field
  field=$(dpkg-deb --field "$deb" Version)
  [ "$field" = "$version" ] ||
    ng_count_fault "$deb: Version is '$field', not $version (CMakeLists.txt): scripts/deb/make-deb takes the project's version"
  local changelog=$work/unpacked/usr/share/doc/ngdb/changelog.gz
  if [ -f "$changelog" ]; then
    line=$(gzip -dc "$changelog" | sed -n 1p)
    [ "$line" = "ngdb ($version) unstable; urgency=medium" ] ||
      ng_count_fault "$deb: its changelog begins '$line', not 'ngdb ($version) ...': scripts/deb/make-deb writes it with the project's version"
  fi
  # Depends: what dpkg-shlibdeps finds for the packaged program itself.
  local program=$work/unpacked/usr/bin/ngdb
  if [ -f "$program" ]; then
    local depends
    depends=$(ng_deb_depends "$program" "$work/shlibs") || depends=""
    field=$(dpkg-deb --field "$deb" Depends)
    [ -n "$depends" ] && [ "$field" = "$depends" ] ||
      ng_count_fault "$deb: Depends is '$field'; dpkg-shlibdeps gives '$depends' for its ngdb: take Depends from dpkg-shlibdeps in scripts/deb/make-deb"

    # ---- the packaged program answers from the unpacked tree
    ng_check_ngdb_answers "$program" "$version" "$deb: its usr/bin/ngdb" || faults=$((faults + 1))
  fi

  # ---- its copyright file against the notices
  local copyright=$work/unpacked/usr/share/doc/ngdb/copyright
  if [ -f "$copyright" ]; then
    cmake -DNG_CHECK="$copyright" -DNG_CHECK_NAME="$deb: usr/share/doc/ngdb/copyright" -DNG_NOTICES=THIRD-PARTY-NOTICES.txt \
      -DNG_PROGRAM=ngdb -P cmake/NgDebCopyright.cmake >"$work/copyright-check.log" 2>&1 || {
      # Its faults, each a line "copyright: ..."; the whole output when it failed otherwise.
      grep '^copyright: ' "$work/copyright-check.log" | grep -v ' fails$' | sed 's/^copyright: /release check: /' >&2 ||
        cat "$work/copyright-check.log" >&2
      faults=$((faults + 1))
    }
  fi

  # ---- lintian: no error, warning, info or pedantic tag. Its own remark on being run as
  # root is no tag.
  lintian --pedantic --display-info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  local tags
  tags=$(grep -v '^running with root privileges' "$work/lintian.log" || true)
  if [ -n "$tags" ]; then
    ng_release_fault "$deb: lintian --pedantic: mend what each tag names (lintian-explain-tags TAG tells how):"
    sed 's/^/  /' <<<"$tags" >&2
    faults=$((faults + 1))
  fi
  [ "$faults" -eq 0 ]
}
