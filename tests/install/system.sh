#!/usr/bin/env bash
# `make install` as root, calling no sudo, puts the programs into /usr/local, where
# they run from PATH; `make uninstall` then leaves no file of them behind. It writes
# into the real system, so, like the package check, it runs only when asked
# (JARCLONE_PACKAGE_CHECK=1, which scripts/fresh-check sets in its throwaway root),
# as root, and never over a jarclone already in /usr/local.
#   system.sh SOURCE_DIR BUILD_DIR GUI
set -eu
source_dir=$1 build_dir=$2 gui=$3
. "$(dirname "$0")/expected-files.sh"

skip() { echo "skipping the install check on this system: $*"; exit 77; }
[ "${JARCLONE_PACKAGE_CHECK:-}" = 1 ] ||
  skip "it installs into /usr/local; make fresh-check runs it in a throwaway root (or set JARCLONE_PACKAGE_CHECK=1)"
[ "$(id -u)" -eq 0 ] || skip "it installs into /usr/local, which needs root"
command -v flock >/dev/null || skip "flock is missing"
# The package check installs the same programs; one at a time.
exec 9>/run/lock/jarclone-package-check.lock
flock -w 600 9 || skip "another install or package check holds the lock"
installed=$(expected_files "$gui" | sed 's|^|/usr/local/|')
for path in $installed; do
  [ ! -e "$path" ] || skip "$path is there already; not touching it"
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
manifest=$build_dir/installed-files.txt
[ -f "$manifest" ] && cp -p "$manifest" "$work/manifest.saved"
cleanup() {
  local path
  for path in $installed; do rm -f "$path"; done
  rmdir /usr/local/share/doc/jarclone 2>/dev/null || true
  if [ -f "$work/manifest.saved" ]; then cp -p "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A sudo that fails: neither target may call one.
mkdir "$work/bin"
printf '#!/bin/sh\necho "sudo was called: $*" >&2\nexit 1\n' >"$work/bin/sudo"
chmod +x "$work/bin/sudo"
run_make() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL PATH="$work/bin:$PATH" \
    make -C "$source_dir" --no-print-directory "$@" BUILD="$build_dir" >"$work/make.log" 2>&1 ||
    { cat "$work/make.log"; fail "make $*"; return 1; }
}
files_in_prefix() { find /usr/local -mindepth 1 \( -type f -o -type l \) | sort; }

before=$(files_in_prefix)
if run_make install; then
  for path in $installed; do
    [ -f "$path" ] || fail "make install did not put $path in place"
  done
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
  [ "$(PATH=/usr/local/bin:/usr/bin:/bin jarclone-cli --version | head -n 1)" = "jarclone-cli (jarclone) $version" ] ||
    fail "jarclone-cli from PATH is not the installed one"
  if [ "$gui" = 1 ]; then
    [ "$(PATH=/usr/local/bin:/usr/bin:/bin command -v jarclone)" = /usr/local/bin/jarclone ] || fail "jarclone is not on PATH"
  fi
  if run_make uninstall; then
    after=$(files_in_prefix)
    if [ "$after" != "$before" ]; then
      fail "make uninstall leaves the files of /usr/local other than they were"
      diff <(echo "$before") <(echo "$after") | sed 's/^/  /'
    fi
    [ ! -e /usr/local/share/doc/jarclone ] || fail "make uninstall left /usr/local/share/doc/jarclone"
  fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "make install as root put $(wc -w <<<"$installed") files into /usr/local, make uninstall took every one away"
