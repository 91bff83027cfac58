#!/usr/bin/env bash
# The menu entry passes desktop-file-validate without a hint (one main category,
# so that it shows in one menu) and carries the keys a menu needs.
#   desktop-entry.sh ENTRY
set -eu
entry=$1
if ! command -v desktop-file-validate >/dev/null; then
  echo "desktop-file-validate is missing (package desktop-file-utils); skipping"
  exit 77
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects the entry"
if grep -E ': (error|warning|hint): ' <<<"$report"; then
  fail "desktop-file-validate has errors, warnings or hints"
fi

value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Type)" = Application ] || fail "Type is not Application"
[ "$(value Exec)" = jarclone ] || fail "Exec does not start jarclone"
[ "$(value Icon)" = jarclone ] || fail "Icon is not the theme name jarclone"
[ "$(value StartupWMClass)" = jarclone ] || fail "StartupWMClass is not the window's class jarclone"
[ "$(value Categories)" = 'Utility;' ] || fail "Categories are not Utility;"
for key in Name 'Name\[vi\]' Comment; do
  [ -n "$(value "$key")" ] || fail "$key is missing or empty"
done
# Without Path the program inherits the menu's folder, the home folder in a desktop
# session, and relative names typed into the window are taken from there.
[ -z "$(value Path)" ] || fail "Path is set; the program must start in the home folder"

[ "$failures" -eq 0 ] || exit 1
echo "desktop entry valid"
