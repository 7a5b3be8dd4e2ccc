#!/usr/bin/env bash
# scripts/run's setting of NGPath in a tamber.ini (scripts/lib/tamber-ini.sh):
#   TamberIniTest.sh path/to/tamber-ini.sh
# Each case: the file before (a printf format: \r, \n, \\; "-" for no file),
# the folder set, and the file after (a printf format whose %s is the folder).
set -u
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0
check() {
  local what=$1 before=$2 folder=$3 after=$4 file=$work/tamber.ini
  rm -f "$file"
  [ "$before" = - ] || printf "$before" >"$file"
  ng_ini_set_ngpath "$file" "$folder"
  if [ "$(od -c "$file")" != "$(printf "$after" "$folder" | od -c)" ]; then
    echo "FAIL: $what:"
    echo "  wanted: $(printf "$after" "$folder" | od -c | head -n 4)"
    echo "  got:    $(od -c "$file" | head -n 4)"
    faults=$((faults + 1))
  fi
  local read_back
  read_back=$(ng_ini_ngpath "$file")
  if [ "$read_back" != "$folder" ]; then
    echo "FAIL: $what: read back as '$read_back', not '$folder'"
    faults=$((faults + 1))
  fi
}
# A folder whose backslashes a careless awk -v would read as escapes (\t, \n, \\).
mine='Z:\tmp\new\glossaries\mine\'
check "the key replaced, the other keys and sections kept" \
  '[Other]\r\nNGPath=keep\r\n[Lin7m]\r\nLinDir=C:\\A\\\r\nNGPath=C:\\Old\\\r\nCD2Path=\r\n' "$mine" \
  "[Other]\r\nNGPath=keep\r\n[Lin7m]\r\nLinDir=C:\\\\A\\\\\r\nNGPath=%s\r\nCD2Path=\r\n"
check "the key added to a section without it, before the next section" \
  '[lin7m]\r\nLinDir=C:\\A\\\r\n[Next]\r\nx=1\r\n' "$mine" \
  "[lin7m]\r\nLinDir=C:\\\\A\\\\\r\nNGPath=%s\r\n[Next]\r\nx=1\r\n"
check "the section added to a file without it" \
  '[Other]\r\nx=1\r\n' "$mine" "[Other]\r\nx=1\r\n[Lin7m]\r\nNGPath=%s\r\n"
check "no file at all" - "$mine" "[Lin7m]\r\nNGPath=%s\r\n"
check "LF line ends become CR LF; a key in other capitals is the same key" \
  '[LIN7M]\nngpath=D:\\\n' "$mine" "[LIN7M]\r\nNGPath=%s\r\n"
check "only the first NGPath of the section, which the viewer reads, is set" \
  '[Lin7m]\r\nNGPath=a\r\nNGPath=b\r\n' "$mine" "[Lin7m]\r\nNGPath=%s\r\nNGPath=b\r\n"
[ "$faults" -eq 0 ] && echo "tamber.ini: every case as wanted"
exit $((faults > 0))
