#!/usr/bin/env bash
# The Debian package: built by CPack with its library dependencies, it holds the
# expected files under /usr, Debian's lintian finds no error and no warning in it,
# it installs with apt, puts both programs on PATH, and removes without leaving
# anything behind. It installs into the real system, so it
# runs only when asked (JARCLONE_PACKAGE_CHECK=1, which scripts/fresh-check sets in
# its throwaway root), as root with dpkg and apt at hand, and never over an installed
# jarclone: a test run on someone's own machine leaves its packages alone.
#   package.sh BUILD_DIR GUI
set -eu
build_dir=$1 gui=$2
. "$(dirname "$0")/expected-files.sh"

skip() { echo "skipping the package check: $*"; exit 77; }
[ "${JARCLONE_PACKAGE_CHECK:-}" = 1 ] ||
  skip "it installs and removes a package; make fresh-check runs it in a throwaway root (or set JARCLONE_PACKAGE_CHECK=1)"
[ "$(id -u)" -eq 0 ] || skip "it installs a package, which needs root"
for tool in dpkg dpkg-deb dpkg-shlibdeps apt-get cpack flock objdump lintian; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
installed() { [ "$(dpkg-query -W -f='${Status}' jarclone 2>/dev/null)" = "install ok installed" ]; }

work=$(mktemp -d)
chmod 755 "$work"  # apt reads the package as its own unprivileged user
we_installed=0
cleanup() {
  if [ "$we_installed" = 1 ] && installed; then apt-get purge -y -qq -o DPkg::Lock::Timeout=300 jarclone >/dev/null 2>&1; fi
  rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$work"/jarclone_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single jarclone_*.deb"; exit 1; }
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = jarclone ] || fail "the package is not named jarclone"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ "$maintainer" == "jarclone developers <"*">" && "$maintainer" != *localhost* ]] ||
  fail "the package's maintainer is '$maintainer', not the project"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "the package has no description"
depends=$(dpkg-deb -f "$deb" Depends)
depends_names=$(sed 's/([^)]*)//g; s/|/,/g' <<<"$depends" | tr ',' '\n' | tr -d ' ')
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort)
expected=$(expected_files "$gui" | sed 's|^|/usr/|' | sort)
if [ "$packaged" != "$expected" ]; then
  fail "the package's files differ from the expected list"
  diff <(echo "$expected") <(echo "$packaged") | sed 's/^/  /'
fi

# Debian's checker, as an archive would run it: its notes (I: and below) may stay.
if ! lintian --tag-display-limit 0 --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
   grep -Eq '^[EW]: ' "$work/lintian.log"; then
  cat "$work/lintian.log"
  fail "lintian reports errors or warnings"
fi

# On a fresh system apt must find every dependency in the archives: simulated here
# with an empty package status, which needs the archives' lists (apt-get update).
: >"$work/empty-status"
fresh=(-o Dir::State::status="$work/empty-status")
if [ "$(apt-cache "${fresh[@]}" policy libc6 | awk '/Candidate:/ { print $2 }')" = "(none)" ]; then
  echo "no package lists (apt-get update not run); not simulating an install on a fresh system"
elif ! apt-get -s "${fresh[@]}" install "$deb" >"$work/fresh.log" 2>&1 ||
     ! grep -q '^Inst jarclone ' "$work/fresh.log"; then
  cat "$work/fresh.log"
  fail "apt cannot install the package on a fresh system"
fi

# Two test runs on one machine must not install and remove the package under each other.
exec 9>/run/lock/jarclone-package-check.lock
flock -w 600 9 || skip "another package check holds the lock"
installed && skip "a jarclone package is already installed here; not touching it"

listed_before=()
for path in $expected; do
  dir=$path
  while dir=${dir%/*}; [ -n "$dir" ]; do
    [ -e "$dir" ] && listed_before+=("$dir")
  done
done

if DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "$deb" \
     >"$work/apt.log" 2>&1; then
  we_installed=1
else
  cat "$work/apt.log"
  echo "FAIL: apt-get install of the package"
  exit 1
fi

owned=$(dpkg -L jarclone)
check_stripped $(expected_files "$gui" | sed -n 's|^bin/|/usr/bin/|p') || fail "the package's programs are not stripped"
version=$(PATH=/usr/bin:/bin jarclone-cli --version | head -n 1) || fail "jarclone-cli --version fails"
[ "$version" = "jarclone-cli (jarclone) $(dpkg-query -W -f='${Version}' jarclone)" ] ||
  fail "jarclone-cli --version from PATH says '$version'"
if [ "$gui" = 1 ]; then
  [ "$(PATH=/usr/bin:/bin command -v jarclone)" = /usr/bin/jarclone ] || fail "jarclone is not on PATH"
fi
if command -v man >/dev/null; then
  for page in $(expected_files "$gui" | sed -n 's|^share/man/man1/\(.*\)\.1\.gz$|\1|p'); do
    [ "$(MANPATH=/usr/share/man man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] ||
      fail "man does not find the page of $page"
  done
fi

# Every library a program links directly must come from a package named in Depends,
# or apt on a fresh system would install the program without it. dpkg records a
# library under the path its package ships, which on a merged /usr may differ from the
# one the loader reports by a leading /usr or by a symbolic link; one dpkg -S call
# looks up every variant.
needed=()  # program soname library
for program in $(expected_files "$gui" | sed -n 's|^bin/|/usr/bin/|p'); do
  for soname in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
    needed+=("$program $soname $(ldd "$program" | awk -v so="$soname" '$1 == so { print $3 }')")
  done
done
variants() { local p; for p in "$1" "$(readlink -f "$1")"; do echo "$p"; echo "${p#/usr}"; echo "/usr$p"; done; }
owners=$(for line in "${needed[@]}"; do variants "${line##* }"; done | sort -u |
         xargs dpkg -S 2>/dev/null | sed 's/^\([^:]*\)[^ ]* \(.*\)$/\2 \1/')
for line in "${needed[@]}"; do
  read -r program soname library <<<"$line"
  owner=$(variants "$library" | while read -r v; do awk -v p="$v" '$1 == p { print $2; exit }' <<<"$owners"; done | head -n 1)
  if [ -z "$owner" ] || ! grep -Fxq "$owner" <<<"$depends_names"; then
    fail "$program needs $soname (package '${owner:-?}'), which Depends does not name: $depends"
  fi
done

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=300 jarclone >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get remove"; }
dpkg -L jarclone >/dev/null 2>&1 && fail "dpkg still lists files of jarclone after removal"
for path in $owned; do
  [ "$path" != /. ] && [ -e "$path" ] || continue
  keep=0
  for before in "${listed_before[@]}"; do [ "$path" = "$before" ] && keep=1; done
  [ "$keep" = 1 ] || fail "$path is left behind after removal"
done

[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb") installs, runs from PATH and removes cleanly"
