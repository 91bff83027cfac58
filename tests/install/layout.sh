#!/usr/bin/env bash
# `make install` with DESTDIR lays out exactly the expected files under PREFIX (given,
# and the default /usr/local), and writes nothing outside DESTDIR; with nothing built it
# says so and installs nothing.
#   layout.sh SOURCE_DIR BUILD_DIR GUI
set -eu
source_dir=$1 build_dir=$2 gui=$3
. "$(dirname "$0")/expected-files.sh"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The inner make must not think it runs under the make that may have started ctest.
run_install() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -C "$source_dir" --no-print-directory install BUILD="$build_dir" "$@" \
    >"$stage/make.log" 2>&1 || { cat "$stage/make.log"; fail "make install $*"; return 1; }
}

# Icon sizes are read from the PNG header: width and height, big-endian, at byte 16.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

check_tree() {  # root prefix
  local root=$1 prefix=$2 actual expected
  actual=$(cd "$root" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\.||' | sort)
  expected=$(expected_files "$gui" | sed "s|^|$prefix/|" | sort)
  if [ "$actual" != "$expected" ]; then
    fail "installed files under $prefix differ from the expected list"
    diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /'
    return
  fi
  local base=$root$prefix
  for program in "$base"/bin/*; do
    [ -x "$program" ] || fail "$program is not executable"
  done
  gzip -t "$base/share/man/man1/jarclone-cli.1.gz" || fail "the man page is not valid gzip"
  zcat "$base/share/man/man1/jarclone-cli.1.gz" | cmp -s - "$source_dir/docs/jarclone-cli.1" ||
    fail "the installed man page differs from docs/jarclone-cli.1"
  # Bytes 4 to 7 of a gzip header hold a time; a reproducible page leaves them 0.
  [ "$(od -An -tx1 -j4 -N4 "$base/share/man/man1/jarclone-cli.1.gz" | tr -d ' ')" = 00000000 ] ||
    fail "the man page's gzip header carries a time stamp"
  if [ "$gui" = 1 ]; then
    cmp -s "$base/share/applications/jarclone.desktop" "$source_dir/share/jarclone.desktop" ||
      fail "the installed desktop entry differs from share/jarclone.desktop"
    for icon in "$base"/share/icons/hicolor/*/apps/jarclone.png; do
      local want=${icon%/apps/jarclone.png}
      want=${want##*/}
      [ "$(png_size "$icon")" = "$want" ] || fail "$icon is $(png_size "$icon"), not $want"
    done
  fi
}

# A prefix that exists nowhere shows both that PREFIX is honoured and that DESTDIR keeps
# everything out of the real file system.
prefix=/opt/jarclone-layout-check-$$
if run_install DESTDIR="$stage/custom" PREFIX="$prefix"; then
  check_tree "$stage/custom" "$prefix"
  [ ! -e "$prefix" ] || fail "$prefix was written outside DESTDIR"
fi
if run_install DESTDIR="$stage/default"; then
  check_tree "$stage/default" /usr/local
fi

# With nothing built, make install says so and neither builds nor installs anything.
mkdir "$stage/empty-build"
if env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source_dir" --no-print-directory install \
     BUILD="$stage/empty-build" DESTDIR="$stage/nothing" >"$stage/make.log" 2>&1; then
  fail "make install into an empty build folder succeeded"
fi
grep -q '^Nothing to install: ' "$stage/make.log" || { cat "$stage/make.log"; fail "make install did not say that nothing is built"; }
[ -z "$(ls -A "$stage/empty-build")" ] || fail "make install wrote into the empty build folder: $(ls -A "$stage/empty-build")"
[ ! -e "$stage/nothing" ] || fail "make install with nothing built installed files"

[ "$failures" -eq 0 ] || exit 1
echo "install layout as expected under $prefix and /usr/local"
