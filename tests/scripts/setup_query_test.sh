#!/usr/bin/env bash
# scripts/setup asks dpkg once for the whole package list and installs exactly the packages
# that are not installed: unknown to dpkg, or removed with only their configuration left.
# It runs in a copy with its own package list and stand-ins for dpkg-query and apt-get.
# Usage: setup_query_test.sh <source tree>
set -euo pipefail
source_tree="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source_tree/scripts/setup" "$work/tree/scripts/"
printf '# build\nalpha\n\nbeta\n  # test\ngamma\ndelta\n' >"$work/tree/scripts/packages.txt"
calls="$work/calls"
# dpkg-query -W -f=<format> <package>...: the format with ${Package} and ${Status} filled in
# for each package it knows; it fails after naming the ones it does not know.
cat >"$work/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
echo "dpkg-query" >>"$calls"
format=""; status=0
for argument in "\$@"; do
  case "\$argument" in
    -W) ;;
    -f=*) format="\${argument#-f=}" ;;
    *)
      case " \$DPKG_INSTALLED " in *" \$argument "*) state="install ok installed" ;; *)
      case " \$DPKG_REMOVED " in *" \$argument "*) state="deinstall ok config-files" ;; *)
        echo "dpkg-query: no packages found matching \$argument" >&2; status=1; continue ;; esac ;; esac
      line="\${format//'\${Package}'/\$argument}"
      printf '%b' "\${line//'\${Status}'/\$state}" ;;
  esac
done
exit "\$status"
STUB
printf '#!/bin/sh\necho "apt-get $*" >>"%s"\n' "$calls" >"$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/node"
chmod +x "$work/bin/"*

# installed, removed (configuration left): what apt-get installs
cases=(
  "alpha beta gamma delta||"
  "alpha delta|beta|beta gamma"
)
for case in "${cases[@]}"; do
  IFS='|' read -r installed removed wanted <<<"$case"
  rm -f "$calls"
  env PATH="$work/bin:$PATH" DPKG_INSTALLED="$installed" DPKG_REMOVED="$removed" \
    bash "$work/tree/scripts/setup" >"$work/out" 2>&1 || fail "installed \"$installed\": $(cat "$work/out")"
  [ "$(grep -c '^dpkg-query' "$calls")" -eq 1 ] || fail "installed \"$installed\": $(grep -c '^dpkg-query' "$calls") queries"
  if [ -z "$wanted" ]; then
    ! grep -q '^apt-get' "$calls" || fail "nothing missing, yet: $(grep '^apt-get' "$calls")"
  else
    grep -qx "apt-get install -y -qq --no-install-recommends $wanted" "$calls" ||
      fail "installed \"$installed\": $(grep '^apt-get' "$calls" || echo 'no apt-get')"
  fi
done
echo "scripts/setup asks once and installs what is missing"
