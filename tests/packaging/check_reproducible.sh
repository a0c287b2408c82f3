#!/usr/bin/env bash
# Builds the package twice from two copies of the sources, as two checkouts of one commit would
# be (other folders, other file times: the second copy's files are a day older), and compares
# the two programs and the .deb byte for byte.
#
#   check_reproducible.sh SOURCE_DIR WORK_DIR [CMAKE_ARGS...]
#
# The copies and their build folders stay in WORK_DIR when the two differ. Where ccache is
# installed both builds go through it with WORK_DIR as its base folder, so that the second
# compiles only what differs from the first and a later run only what changed; without it,
# each run is two whole builds.
set -euo pipefail
source=$(cd "$1" && pwd) work=$2
shift 2
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=$(nproc)

# The sources without version control, build folders (anything holding a CMakeCache.txt or the
# copies themselves) or packages made beside them.
copy() {
  rm -rf "$2"
  mkdir -p "$2"
  local entry
  for entry in "$1"/* "$1"/.[!.]*; do
    [ -e "$entry" ] || continue
    case $(basename "$entry") in .git | *.deb) continue ;; esac
    [ -d "$entry" ] && [ -e "$entry/CMakeCache.txt" ] && continue
    case $work/ in "$entry"/*) continue ;; esac  # the folder that holds the copies
    cp -R "$entry" "$2/"
  done
}

# What `make package` builds, in DIR/build: build DIR [CMAKE_ARGS...]
build() {
  local dir=$1
  shift
  cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DBLOCKLAB_PYTHON=OFF \
    -DBLOCKLAB_BENCH=OFF "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; return 1; }
  cmake --build "$dir/build" -j "$jobs" --target blocklab_installed >"$dir/build.log" 2>&1 ||
    { tail -50 "$dir/build.log"; return 1; }
  (cd "$dir/build" && rm -f ./*.deb && cpack -G DEB >"$dir/cpack.log" 2>&1) ||
    { cat "$dir/cpack.log"; return 1; }
}

copy "$source" "$work/a"
copy "$source" "$work/b"
find "$work/b" -exec touch -h -d "@$(($(date +%s) - 86400))" {} +
export CCACHE_BASEDIR=$work
build "$work/a" "$@"
build "$work/b" "$@"

failures=0
for file in app/blocklab cli/blocklab-cli blocklab_*.deb; do
  a=$(cd "$work/a/build" && echo $file) b=$(cd "$work/b/build" && echo $file)
  if [ "$a" != "$b" ] || [ ! -f "$work/a/build/$a" ]; then
    echo "differs: $a and $b"
    failures=$((failures + 1))
  elif ! cmp -s "$work/a/build/$a" "$work/b/build/$b"; then
    echo "differs: $a, $(cmp -l "$work/a/build/$a" "$work/b/build/$b" 2>/dev/null | wc -l) bytes from byte" \
      "$(cmp "$work/a/build/$a" "$work/b/build/$b" | sed 's/.*byte \([0-9]*\).*/\1/')"
    failures=$((failures + 1))
  else
    echo "same: $a ($(stat -c %s "$work/a/build/$a") bytes)"
  fi
done
# The copies are made anew at every run: kept only to look into when they differ.
[ $failures = 0 ] && rm -rf "$work/a" "$work/b"
[ $failures = 0 ]
