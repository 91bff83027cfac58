# The files an install lays out under its prefix, one a line. Sourced by the checks.
#   expected_files GUI    GUI is 1 when the window program is built
expected_files() {
  echo bin/jarclone-cli
  echo share/man/man1/jarclone-cli.1.gz
  if [ "$1" = 1 ]; then
    echo bin/jarclone
    echo share/applications/jarclone.desktop
    for size in 16 32 48 64 128 256 512; do
      echo "share/icons/hicolor/${size}x${size}/apps/jarclone.png"
    done
  fi
}
