#!/usr/bin/env bash
# scripts/include-graph over small trees of its own: a clean one passes, and each fault it
# exists to find fails the run and is named: a unit loop (direct, or through a third unit),
# a component loop, an arrow up the layers and a folder the layers do not place.
# Usage: include_graph_test.sh <source tree>
set -euo pipefail
script="$1/scripts/include-graph"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A tree with these files; each argument is "path:included path,included path".
make_tree() {
  rm -rf "$work/tree"
  for entry in "$@"; do
    local path="${entry%%:*}" includes="${entry#*:}"
    mkdir -p "$work/tree/$(dirname "$path")"
    : >"$work/tree/$path"
    IFS=',' read -ra names <<<"$includes"
    for name in "${names[@]}"; do
      [ -n "$name" ] && printf '#include "%s"\n' "$name" >>"$work/tree/$path"
    done
    printf '#include <vector>\n' >>"$work/tree/$path"
  done
}

# Runs the script; fails the test unless it exits with the status and prints every text.
expect() {
  local status="$1"; shift
  local out code=0
  out="$(python3 "$script" "$work/tree")" || code=$?
  [ "$code" = "$status" ] || fail "exit $code, not $status:"$'\n'"$out"
  for text in "$@"; do
    grep -qF -- "$text" <<<"$out" || fail "no \"$text\" in:"$'\n'"$out"
  done
}

# Clean: a header and its source, a platform form in a subfolder, config from the top, an
# include beside the file, and a generated header that resolves to its template.
clean=(
  "src/common/result.h:"
  "src/platform/file.h:common/result.h"
  "src/platform/linux/posix_file.cpp:platform/file.h,../file.h"
  "config/build_constants.h.in:"
  "config/identity.h:"
  "config/permissions.cpp:config/identity.h,config/build_constants.h"
  "src/host/router.h:config/identity.h,common/result.h"
  "src/host/router.cpp:host/router.h"
  "src/launcher/main.cpp:host/router.h,platform/file.h"
)
make_tree "${clean[@]}"
expect 0 "host -> config (1 includes)" "launcher -> host (1 includes)" "no cycle, no upward arrow"

make_tree "${clean[@]}" "src/host/a.h:host/b.h" "src/host/b.h:" "src/host/b.cpp:host/a.h"
expect 1 "src/host/a <-> src/host/b" "src/host/b includes src/host/a"

# Through a third unit, and across folders: a.cpp -> c.h -> b.h, b.cpp -> a.h.
make_tree "${clean[@]}" "src/host/a.cpp:platform/c.h" "src/platform/c.h:host/b.h" \
  "src/host/b.cpp:host/a.h" "src/host/a.h:" "src/host/b.h:"
expect 1 "src/host/a <-> src/host/b <-> src/platform/c" "host <-> platform" "platform -> host" \
  "src/platform/c.h includes src/host/b.h"

make_tree "${clean[@]}" "src/common/json.cpp:launcher/run.h" "src/launcher/run.h:"
expect 1 "common -> launcher" "src/common/json.cpp includes src/launcher/run.h"

make_tree "${clean[@]}" "src/gadgets/gadget.h:common/result.h"
expect 1 "not in the layer list: gadgets"

# Headers that are not the tree's own are no arrows.
make_tree "${clean[@]}" "src/host/web.cpp:webkit2/webkit2.h,gtest/gtest.h"
expect 0 "no cycle, no upward arrow"
echo "include graph: all cases pass"
