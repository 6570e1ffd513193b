#!/usr/bin/env bash
# The include check on small trees: it names what lies outside platform/ and its exceptions,
# and passes a tree without such includes.
set -u
check=${1:?usage: system_includes_test.sh CHECK_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
put() { mkdir -p "$work/$(dirname "$1")" && printf '%s\n' "$2" >"$work/$1"; }

put core/ok.cpp '#include <cstdio>'
put core/bad.cpp $'#include <cstdio>\n#include <sys/stat.h>'
put shell/spaced.h '  #  include "fcntl.h"'
put script/commented.cpp '// #include <unistd.h> is not an include'
put platform/Files.cpp '#include <unistd.h>'
put platform/sdl/deep.cpp '#include <sys/mman.h>'
put core/PzMM.cpp '#include <sys/mman.h>'
put tests/core/t.cpp '#include <fcntl.h>'
put bench/b.cpp '#include <sys/resource.h>'
put out/CMakeCache.txt ''
put out/CMakeFiles/gen.cpp '#include <unistd.h>'

out=$(bash "$check" "$work" 2>&1)
rc=$?
[ $rc = 1 ] || fail "a tree with system includes passed (rc $rc): $out"
names=$(grep -o '^[^:]*\.\(cpp\|h\):[0-9]*' <<<"$out" | sort | tr '\n' ' ')
[ "$names" = "core/bad.cpp:2 shell/spaced.h:1 " ] || fail "named: '$names' in: $out"

rm "$work/core/bad.cpp" "$work/shell/spaced.h"
out=$(bash "$check" "$work" 2>&1) || fail "a clean tree failed: $out"
echo ok
