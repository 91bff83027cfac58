# What the scripts that build and check the project share; sourced, not run:
#   . "$(dirname "$0")/lib.sh"

# How many jobs a build or ctest runs at once: make's JOBS, else 2.
jobs=${JOBS:-2}

# Gives everything the tests start a scratch home folder of its own (the
# toolkit keeps its preferences in ~/.fltk), removed when the script exits, so
# that nothing writes into the user's.
use_scratch_home() {
  scratch_home=$(mktemp -d "${TMPDIR:-/tmp}/jarclone-test-home.XXXXXX")
  trap 'rm -rf "$scratch_home"' EXIT
  export HOME=$scratch_home
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
}

# Runs a command on the display, or on a virtual one (Xvfb) when there is none.
on_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1024x768x24" "$@"; fi
}

# Runs one named part of a check and prints its name and then its wall time; a
# part that fails is added to `failed`, and the script goes on.
failed=()
part() {
  local name=$1
  shift
  local start=$SECONDS
  echo "== $name"
  if ! "$@"; then failed+=("$name"); fi
  echo "== $name: $((SECONDS - start)) s"
}
