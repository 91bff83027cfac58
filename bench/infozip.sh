#!/usr/bin/env bash
# The copy a user would script with Info-ZIP, for comparison:
#   infozip.sh FILE_NAME OUTPUT_FOLDER COUNT
# unzips the source once, then for each copy rewrites the manifest with sed
# (MIDlet-Name lines replaced, CR LF line ends) and zips the tree at level 6.
set -eu
[ $# -eq 3 ] || { echo "usage: infozip.sh FILE_NAME OUTPUT_FOLDER COUNT" >&2; exit 2; }
source=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
count=$3
stem=$(basename "$source")
stem=${stem%.*}

work=$(mktemp -d "${TMPDIR:-/tmp}/jarclone-infozip.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$source" -d "$work/tree"
manifest=$(cd "$work/tree" && find . -ipath ./meta-inf/manifest.mf -print -quit)
[ -n "$manifest" ] && cp "$work/tree/$manifest" "$work/manifest.orig"

for ((k = 1; k <= count; k++)); do
  name=$stem-$k
  if [ -n "$manifest" ]; then
    sed -e 's/\r$//' -e "s/^MIDlet-Name:.*/MIDlet-Name: ${name//[\/&\\]/\\&}/" -e 's/$/\r/' \
      "$work/manifest.orig" >"$work/tree/$manifest"
  fi
  rm -f "$out/$name.jar"
  (cd "$work/tree" && zip -6 -r -X -q "$out/$name.jar" .)
done
