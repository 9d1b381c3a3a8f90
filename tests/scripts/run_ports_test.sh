#!/usr/bin/env bash
# scripts/run on ports this test chose, never the demo's own (a demo may be running): with one
# of them taken it says so in one sentence and ends non-zero before it sets up, builds or
# starts anything; with all free it configures the build for those ports and goes on to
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
  env PATH="$work/bin:$PATH" DISPLAY=:99 VELDRIN_DEMO_API_PORT="$1" VELDRIN_DEMO_FILES_PORT="$2" \
    VELDRIN_DEMO_PAGE_PORT="$3" bash "$work/tree/scripts/run" >"$work/out" 2>"$work/err" || status=$?
}

# Ports the system has just given out and nobody holds now.
free_ports() {
  "$node" -e '
    const net = require("net");
    const servers = Array.from({ length: Number(process.argv[1]) }, () => net.createServer());
    Promise.all(servers.map((s) => new Promise((ok) => s.listen(0, "127.0.0.1", ok)))).then(() => {
      console.log(servers.map((s) => s.address().port).join(" "));
      servers.forEach((s) => s.close());
    });' "$1"
}

# Holds a port the system chooses until it is released; its number is in $held.
hold() {
  "$node" -e '
    const server = require("net").createServer();
    server.listen(0, "127.0.0.1", () => console.log(server.address().port));' >"$work/held" &
  holder=$!
  held=""
  for _ in $(seq 200); do
    held="$(cat "$work/held")"
    [ -n "$held" ] && (exec 3<>"/dev/tcp/127.0.0.1/$held") 2>/dev/null && return
    sleep 0.05
  done
  fail "no port could be held"
}
release() {
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""
}

# Each of the three taken in turn, the other two free.
for taken in 0 1 2; do
  hold
  read -r -a ports <<<"$(free_ports 2)"
  ports=("${ports[@]:0:taken}" "$held" "${ports[@]:taken}")
  run_demo "${ports[@]}"
  release
  [ "$status" -ne 0 ] || fail "port $held taken: exit status 0"
  expected="Port $held on 127.0.0.1 is in use, most likely by a demo that is already running: end that one and run scripts/run again."
  [ "$(cat "$work/err")" = "$expected" ] || fail "port $held taken: said \"$(cat "$work/err")\""
  [ ! -s "$calls" ] || fail "port $held taken: started $(tr '\n' ';' <"$calls")"
done

read -r api files page <<<"$(free_ports 3)"
run_demo "$api" "$files" "$page"
[ "$status" -eq 0 ] || fail "ports free: exit status $status: $(cat "$work/err")"
configure="cmake --preset demo -DVELDRIN_API_BASE=http://127.0.0.1:$api -DVELDRIN_UPDATE_HOST=127.0.0.1:$files -DVELDRIN_DEMO_PAGE_PORT=$page"
grep -qxF "$configure" "$calls" || fail "ports free: not configured for them: $(tr '\n' ';' <"$calls")"
grep -q '^cmake --build --preset demo' "$calls" || fail "ports free: no build: $(tr '\n' ';' <"$calls")"
grep -q "^node tools/local-api/server.mjs --port $api " "$calls" || fail "ports free: no servers"
[ "$(tail -n 1 "$calls")" = launcher ] || fail "ports free: the launcher did not start last"
echo "scripts/run refuses taken ports and starts nothing"
