#!/bin/sh
# ngdb.exe serve under Wine, asked from Linux by the dict client on loopback:
# the same server code as the native one, on Winsock.
# Usage: serve-wine-test.sh WINE_RUN STATE_DIR NGDB_EXE SOURCE
set -u
wine_run=$1
state=$2
ngdb=$3
source=$4
work=$(mktemp -d /tmp/ngdb-serve-wine.XXXXXX)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  cat "$work/out" "$work/err" 2>/dev/null
  exit 1
}

timeout 120 "$wine_run" "$state" "$ngdb" build "$source" --out "$work/db" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "ngdb.exe build"; }
# Every program under timeout: nothing here waits for ever.
timeout 120 "$wine_run" "$state" "$ngdb" serve "$work/db" --name sample --listen 127.0.0.1:0 >"$work/out" 2>"$work/err" &
server=$!
port=
i=0
while [ $i -lt 600 ]; do # 60 seconds at most
  port=$(sed -n 's/^ngdb serve: listening on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$work/out" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
  i=$((i + 1))
done
[ -n "$port" ] || fail "ngdb.exe serve did not say where it listens"

defined=$(timeout 30 dict -h 127.0.0.1 -p "$port" SMITH 2>&1)
echo "$defined"
echo "$defined" | grep -q "Tradition: Old English" || fail "dict did not get SMITH's entry"
matched=$(timeout 30 dict -h 127.0.0.1 -p "$port" -m -s prefix smi 2>&1)
echo "$matched"
echo "$matched" | grep -q "SMITH" || fail "dict did not match SMITH by its prefix"
missing=$(timeout 30 dict -h 127.0.0.1 -p "$port" -s exact NOSUCHNAME 2>&1)
[ $? -eq 20 ] || fail "dict found NOSUCHNAME: $missing"
grep -q "define \* \"SMITH\" 250 " "$work/err" || fail "no log line for the DEFINE"
echo "PASS"
