# The files an install lays out under its prefix, one a line. Sourced by the checks.
#   expected_files GUI    GUI is 1 when the window program is built
expected_files() {
  echo bin/jarclone-cli
  echo share/man/man1/jarclone-cli.1.gz
  echo share/doc/jarclone/copyright
  echo share/doc/jarclone/changelog.gz
  if [ "$1" = 1 ]; then
    echo bin/jarclone
    echo share/man/man1/jarclone.1.gz
    echo share/applications/jarclone.desktop
    for size in 16 32 48 64 128 256 512; do
      echo "share/icons/hicolor/${size}x${size}/apps/jarclone.png"
    done
  fi
}

# Fails (status 1, naming it) for each PROGRAM that carries debug information
# or a symbol table: an install strips them.
#   check_stripped PROGRAM...
check_stripped() {
  local program status=0
  for program in "$@"; do
    if objdump -h "$program" | grep -Eq ' \.(debug_[a-z]+|symtab) '; then
      echo "FAIL: $program is not stripped ($(stat -c %s "$program") bytes)"
      status=1
    fi
  done
  return $status
}

# Fails for a copyright file that is not in Debian's machine-readable format,
# lacks our MIT licence, or, when the window links FLTK 1.4.5 built in
# (BUNDLED_FLTK 1), lacks FLTK's licence.
#   check_copyright FILE SOURCE_DIR BUNDLED_FLTK
check_copyright() {
  python3 - "$@" <<'PY'
import sys
path, source_dir, bundled_fltk = sys.argv[1:]
text = open(path, encoding='utf-8').read()
paragraphs = [p for p in text.split('\n\n') if p.strip()]
def fields(p):
    out = {}
    for line in p.split('\n'):
        if line and not line[0].isspace():
            key, _, value = line.partition(':')
            out[key] = value.strip()
    return out
problems = []
header = fields(paragraphs[0])
if header.get('Format') != 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/':
    problems.append('no Format line first')
files = [fields(p) for p in paragraphs[1:] if 'Files' in fields(p)]
texts = {fields(p)['License']: p for p in paragraphs[1:] if 'Files' not in fields(p) and 'License' in fields(p)}
for f in files:
    for key in ('Copyright', 'License'):
        if not f.get(key):
            problems.append('Files %s has no %s' % (f['Files'], key))
    if f.get('License') not in texts:
        problems.append('no text for licence %r' % f.get('License'))
if not files or files[0].get('Files') != '*' or files[0].get('License') != 'Expat':
    problems.append('jarclone itself is not Files: * under Expat')
mit = open(source_dir + '/LICENSE', encoding='utf-8').read().split('\n')[2].strip()
if mit not in texts.get('Expat', ''):
    problems.append('the Expat text is not our LICENSE')
has_fltk = any(f['Files'].startswith('fltk-1.4.5') for f in files)
if has_fltk != (bundled_fltk == '1'):
    problems.append('an FLTK paragraph where FLTK is %s built in' % ('' if bundled_fltk == '1' else 'not'))
# The LGPL that FLTK's exceptions amend is Debian's common licence, named, not quoted.
if has_fltk and '/usr/share/common-licenses/LGPL-2' not in texts.get('LGPL-2 with FLTK exception', ''):
    problems.append("FLTK's licence does not name /usr/share/common-licenses/LGPL-2")
if 'Free Software Foundation, Inc.' in text:
    problems.append('a GNU licence quoted whole, where Debian ships it in /usr/share/common-licenses')
for line in text.split('\n'):
    if line.startswith(' ') and line.strip() == '':
        problems.append('a blank continuation line (should be " .")')
        break
for p in problems:
    print('FAIL: copyright: ' + p)
sys.exit(1 if problems else 0)
PY
}
