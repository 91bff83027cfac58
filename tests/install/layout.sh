#!/usr/bin/env bash
# `make install` with DESTDIR lays out exactly the expected files under PREFIX (given,
# and the default /usr/local), and writes nothing outside DESTDIR; `make uninstall`
# then removes every one of them; with nothing built, install says so and installs
# nothing, and with nothing installed, uninstall says so.
#   layout.sh SOURCE_DIR BUILD_DIR GUI
set -eu
source_dir=$1 build_dir=$2 gui=$3
. "$(dirname "$0")/expected-files.sh"
# Whether the window links FLTK 1.4.5 built in, whose licence then ships too.
bundled_fltk=0
if [ "$gui" = 1 ] && grep -q '^JARCLONE_FLTK_TAKEN:INTERNAL=FLTK 1.4.5 built static' "$build_dir/CMakeCache.txt"; then
  bundled_fltk=1
fi

stage=$(mktemp -d)
# The build folder's install manifest is what `make uninstall` reads: an install of
# the developer's own from this folder must stay undoable after the test.
manifest=$build_dir/installed-files.txt
[ -f "$manifest" ] && cp -p "$manifest" "$stage/manifest.saved"
restore_manifest() {
  if [ -f "$stage/manifest.saved" ]; then cp -p "$stage/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
}
trap 'restore_manifest; rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The inner make must not think it runs under the make that may have started ctest.
run_make() {  # target arguments...
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -C "$source_dir" --no-print-directory "$@" BUILD="$build_dir" >"$stage/make.log" 2>&1
}
run_install() {
  run_make install "$@" || { cat "$stage/make.log"; fail "make install $*"; return 1; }
}

# `make uninstall` removes every file the install put under ROOT and our own doc
# folder; the manifest goes too, so a second uninstall finds nothing to remove.
check_uninstall() {  # root prefix
  local root=$1 prefix=$2 left
  run_make uninstall || { cat "$stage/make.log"; fail "make uninstall after installing under $prefix"; return; }
  left=$(cd "$root" && find . -mindepth 1 \( -type f -o -type l \))
  [ -z "$left" ] || fail "make uninstall left files under $prefix: $left"
  [ ! -e "$root$prefix/share/doc/jarclone" ] || fail "make uninstall left $prefix/share/doc/jarclone"
  [ -d "$root$prefix/bin" ] || fail "make uninstall removed $prefix/bin, which may hold other programs"
  [ ! -e "$manifest" ] || fail "make uninstall left the install manifest"
  if run_make uninstall; then
    fail "a second make uninstall succeeded"
  else
    grep -q '^Nothing to uninstall: ' "$stage/make.log" || { cat "$stage/make.log"; fail "a second make uninstall did not say that nothing is installed"; }
  fi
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
  check_stripped "$base"/bin/* || fail "make install leaves programs unstripped"
  local gzipped source
  for gzipped in "$base"/share/man/man1/*.1.gz "$base/share/doc/jarclone/changelog.gz"; do
    local name=${gzipped##*/}
    case "$name" in
      *.1.gz) source=docs/${name%.gz} ;;
      *) source=share/${name%.gz} ;;
    esac
    gzip -t "$gzipped" || fail "$name is not valid gzip"
    zcat "$gzipped" | cmp -s - "$source_dir/$source" || fail "the installed $name differs from $source"
    # Bytes 4 to 7 of a gzip header hold a time; a reproducible file leaves them 0.
    [ "$(od -An -tx1 -j4 -N4 "$gzipped" | tr -d ' ')" = 00000000 ] || fail "$name's gzip header carries a time stamp"
  done
  check_copyright "$base/share/doc/jarclone/copyright" "$source_dir" "$bundled_fltk" || fail "the copyright file"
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
  check_uninstall "$stage/custom" "$prefix"
  [ ! -e "$prefix" ] || fail "$prefix was written outside DESTDIR"
fi
if run_install DESTDIR="$stage/default"; then
  check_tree "$stage/default" /usr/local
  check_uninstall "$stage/default" /usr/local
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
