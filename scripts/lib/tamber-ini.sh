# The section [Lin7m] of a tamber.ini, as scripts/run reads and sets it: lines end
# in CR LF, section and key names in any case, a value taken as it is (a folder's
# backslashes are no escapes). Sourced by scripts/run; tested by
# tests/tools/TamberIniTest.sh.

# ng_ini_set_ngpath FILE FOLDER: NGPath of [Lin7m] in FILE set to FOLDER, every
# other line kept as it was; the key is added to the section when it has none,
# the section to the end of the file when there is none.
ng_ini_set_ngpath() {
  local file=$1 new=$1.new
  [ -f "$file" ] || : >"$file"
  NG_NGPATH=$2 awk '
    BEGIN { value = ENVIRON["NG_NGPATH"] }  # not -v, which would take the backslashes as escapes
    { sub(/\r$/, "") }
    /^\[/ { if (in_section && !done) { print "NGPath=" value "\r"; done = 1 }
            in_section = (tolower($0) == "[lin7m]"); seen = seen || in_section }
    in_section && !done && tolower($0) ~ /^ngpath=/ { print "NGPath=" value "\r"; done = 1; next }
    { print $0 "\r" }
    END { if (!seen) print "[Lin7m]\r"
          if (!done) print "NGPath=" value "\r" }' "$file" >"$new" && mv "$new" "$file"
}

# ng_ini_ngpath FILE: the NGPath of [Lin7m] in FILE (the first, as the viewer
# reads it), or nothing.
ng_ini_ngpath() {
  tr -d '\r' <"$1" | awk '
    /^\[/ { s = (tolower($0) == "[lin7m]") }
    s && tolower($0) ~ /^ngpath=/ { print substr($0, 8); exit }'
}
