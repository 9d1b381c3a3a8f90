#!/usr/bin/env bash
# scripts/run against the demo's ports: with one of them taken it says so in one sentence and
# ends non-zero before it sets up, builds or starts anything; with all free it goes on to
# set-up, build, servers and launcher. It runs in a copy whose programs are stand-ins.
# Usage: run_ports_test.sh <source tree> <node>
set -euo pipefail
source_tree="$1"
node="$2"
work="$(mktemp -d)"
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/tree/scripts" "$work/bin" "$work/tree/build-demo/src/launcher"
cp "$source_tree/scripts/run" "$source_tree/scripts/setup" "$source_tree/scripts/packages.txt" "$work/tree/scripts/"
calls="$work/calls"
for program in cmake npm dpkg-query apt-get curl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$program" "$calls" >"$work/bin/$program"
done
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# node: the version check passes; the server says it listens, then waits to be stopped.
cat >"$work/bin/node" <<STUB
#!/bin/sh
[ "\$1" = -e ] && exit 0
echo "node \$*" >>"$calls"
echo "Demo accounts (user name / password):"
exec sleep 60
STUB
printf '#!/bin/sh\necho "launcher" >>"%s"\n' "$calls" >"$work/tree/build-demo/src/launcher/veldrin-launcher"
chmod +x "$work/bin/"* "$work/tree/build-demo/src/launcher/veldrin-launcher"

run_demo() {
  rm -f "$calls"
  status=0
  env PATH="$work/bin:$PATH" DISPLAY=:99 bash "$work/tree/scripts/run" >"$work/out" 2>"$work/err" || status=$?
}

# Holds a port until it is released; a port someone else holds is taken just as well.
hold() {
  "$node" -e 'require("net").createServer().listen(Number(process.argv[1]), "127.0.0.1")' "$1" &
  holder=$!
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return
    sleep 0.05
  done
  fail "port $1 could not be held"
}
release() {
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""
}

for port in 47800 47801 47802; do
  hold "$port"
  run_demo
  release
  [ "$status" -ne 0 ] || fail "port $port taken: exit status 0"
  expected="Port $port on 127.0.0.1 is in use, most likely by a demo that is already running: end that one and run scripts/run again."
  [ "$(cat "$work/err")" = "$expected" ] || fail "port $port taken: said \"$(cat "$work/err")\""
  [ ! -s "$calls" ] || fail "port $port taken: started $(tr '\n' ';' <"$calls")"
done

run_demo
[ "$status" -eq 0 ] || fail "ports free: exit status $status: $(cat "$work/err")"
grep -q '^cmake --build --preset demo' "$calls" || fail "ports free: no build: $(tr '\n' ';' <"$calls")"
grep -q '^node tools/local-api/server.mjs --port 47800 ' "$calls" || fail "ports free: no servers"
[ "$(tail -n 1 "$calls")" = launcher ] || fail "ports free: the launcher did not start last"
echo "scripts/run refuses taken ports and starts nothing"
