#!/usr/bin/env bash
# `make install` records every path it installs exactly as it is, whatever
# DESTDIR and PREFIX hold ("&", "|", "\", spaces, quotes), and `make uninstall`
# removes those paths and nothing else: files of the same names elsewhere
# stay. What uninstall cannot remove it names, exiting with 1, and keeps for a
# second try. A DESTDIR or PREFIX that cannot be recorded installs nothing.
#   paths.sh SOURCE_DIR BUILD_DIR GUI
set -eu
source_dir=$1 build_dir=$2 gui=$3
. "$(dirname "$0")/expected-files.sh"

stage=$(mktemp -d)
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
files_under() {  # folder
  (cd "$1" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\.||' | sort)
}

# Installs under DESTDIR (below the stage) and PREFIX, and uninstalls. A user's
# files lie at DECOY (below the stage) under PREFIX, where a path mangled on its
# way (by sed, by the shell's quotes, by CMake's reading of a backslash) would
# have put the files or recorded them: they must stay.
check_paths() {  # destdir prefix decoy
  local destdir=$stage/dest/$1 prefix=$2 decoy=$stage/dest/$3 expected decoys file
  rm -rf "$stage/dest"
  mkdir -p "$stage/dest"
  expected=$(expected_files "$gui" | while IFS= read -r file; do printf '%s/%s\n' "$prefix" "$file"; done | sort)
  while IFS= read -r file; do
    mkdir -p "$decoy${file%/*}"
    echo mine >"$decoy$file"
  done <<<"$expected"
  decoys=$(files_under "$decoy")
  if ! run_make install DESTDIR="$destdir" PREFIX="$prefix"; then
    cat "$stage/make.log"
    fail "make install DESTDIR='$destdir' PREFIX='$prefix'"
    return
  fi
  [ "$(files_under "$destdir")" = "$expected" ] || fail "the files under DESTDIR '$destdir' are not the expected ones"
  [ "$(sort "$manifest")" = "$(while IFS= read -r file; do printf '%s%s\n' "$destdir" "$file"; done <<<"$expected")" ] ||
    fail "the install manifest does not list the paths under DESTDIR '$destdir' as they are: $(cat "$manifest")"
  run_make uninstall || { cat "$stage/make.log"; fail "make uninstall after DESTDIR '$destdir'"; }
  [ -z "$(files_under "$destdir")" ] || fail "make uninstall left files under DESTDIR '$destdir'"
  [ "$(files_under "$decoy")" = "$decoys" ] || fail "make uninstall took files outside DESTDIR '$destdir'"
  [ ! -e "$manifest" ] || fail "make uninstall left the manifest after DESTDIR '$destdir'"
}
check_paths 'R&D' /p RD
check_paths 'a|b' '/opt/x y' a
check_paths 'back\slash' /p back/slash
check_paths 'end\' /p end
check_paths 'with space' /usr/local with
check_paths "q'u\"ote" /p q
check_paths 'plain' '/p&q|r s' other

# What cannot be removed is named, the exit status is 1, the rest goes, and
# the manifest keeps what is left for a second try.
rm -rf "$stage/dest"
destdir="$stage/dest/R&D | x\\y"
if run_make install DESTDIR="$destdir"; then
  program=$destdir/usr/local/bin/jarclone-cli
  page=$destdir/usr/local/share/man/man1/jarclone-cli.1.gz
  rm "$program"
  rm "$page" && mkdir "$page" && touch "$page/inside"
  if run_make uninstall; then
    fail "make uninstall succeeded with a file gone and one that cannot be removed"
  fi
  grep -qF "Not removed: $program is not there" "$stage/make.log" || { cat "$stage/make.log"; fail "make uninstall did not name the file that was gone"; }
  grep -qF "Not removed: $page could not be removed" "$stage/make.log" || { cat "$stage/make.log"; fail "make uninstall did not name the file it could not remove"; }
  [ "$(files_under "$destdir")" = "${page#"$destdir"}/inside" ] || fail "make uninstall did not remove the rest: $(files_under "$destdir")"
  [ "$(cat "$manifest")" = "$page" ] || fail "the manifest does not keep what is left: $(cat "$manifest")"
  rm -r "$page" && touch "$page"
  run_make uninstall || { cat "$stage/make.log"; fail "a second make uninstall did not remove what was left"; }
  [ -z "$(files_under "$destdir")" ] || fail "a second make uninstall left files"
  [ ! -e "$manifest" ] || fail "a second make uninstall left the manifest"
else
  cat "$stage/make.log"
  fail "make install DESTDIR='$destdir'"
fi

# A DESTDIR or PREFIX that no manifest can record installs nothing, and an
# earlier install stays undoable.
rm -rf "$stage/dest"
run_make install DESTDIR="$stage/dest/earlier" || fail "make install DESTDIR='$stage/dest/earlier'"
recorded=$(cat "$manifest")
check_refused() {  # destdir prefix
  if run_make install DESTDIR="$1" PREFIX="$2"; then
    fail "make install DESTDIR='$1' PREFIX='$2' succeeded"
  fi
  grep -q '^Nothing installed: ' "$stage/make.log" || { cat "$stage/make.log"; fail "make install did not say why it installed nothing for DESTDIR '$1' PREFIX '$2'"; }
  [ ! -e "$1" ] || fail "make install wrote under DESTDIR '$1'"
  [ "$(cat "$manifest")" = "$recorded" ] || fail "a refused install changed the manifest"
}
check_refused "$stage/dest/line"$'\n'"break" /usr/local
check_refused "$stage/dest/semicolon" '/p;q'
check_refused "$stage/dest/backslash" '/p\q'
run_make uninstall || fail "make uninstall of the earlier install"

[ "$failures" -eq 0 ] || exit 1
echo "install and uninstall take every path as it is"
