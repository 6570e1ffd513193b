#!/usr/bin/env bash
# Only platform/ reaches the operating system: no other source file includes <unistd.h>,
# <fcntl.h> or <sys/...>. Usage: system_includes.sh SOURCE_ROOT; exits 1 and names every
# include found elsewhere.
#
# Looked at: every C and C++ source and header below the root but for
#   platform/  the layer itself;
#   tests/, bench/  they check that layer and the program from outside, so they set up what
#              they check with the system's own calls (permissions, descriptors, processes,
#              resource use) rather than through the code under test;
#   build folders (any folder holding a CMakeCache.txt) and .git.
# testkit/ is looked at: the demo data and kirotool are built from it.
set -u
root=${1:?usage: system_includes.sh SOURCE_ROOT}

# The files that may, each with its reason.
allowed=(
  # The memory manager maps its own pages and asks the thread count: it sits under the
  # allocator, beneath anything the platform layer could offer.
  core/PzMM.cpp
  # Runs a test body in a mount namespace of its own on a small tmpfs, to fill a real disk.
  testkit/SmallDisk.cpp
  # The exit status of a shell command a test runs to ask an outside tool.
  testkit/Files.cpp
)

cd "$root" || exit 2
found=0
while IFS= read -r -d '' file; do
  rel=${file#./}
  skip=0
  for a in "${allowed[@]}"; do [ "$rel" = "$a" ] && skip=1; done
  [ $skip = 1 ] && continue
  if hits=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](unistd\.h|fcntl\.h|sys/)' "$file"); then
    while IFS= read -r line; do echo "$rel:$line"; done <<<"$hits"
    found=1
  fi
done < <(find . -type d \( -name .git -o -path ./platform -o -path ./tests -o -path ./bench \
                           -o -exec test -e '{}/CMakeCache.txt' ';' \) -prune \
              -o -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \) -print0)
if [ $found = 1 ]; then
  echo "these files reach the operating system outside platform/: give platform/ the call they need" >&2
  exit 1
fi
exit 0
