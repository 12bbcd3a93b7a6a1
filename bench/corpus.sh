# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts after `size` is set: finds the shared benchmark
# folder, makes the Release build of reelcrate and the reproducible media corpus, and
# sets here, shared, scratch, corpus, reelcrate, and args (the corpus as --video and
# --picture arguments, in name order).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The shared folder sits beside the repository (for a git worktree: beside the main one).
shared=${SHARED_BENCH:-$here/../shared/bench}
if [ ! -d "$shared" ]; then
  common=$(git -C "$here" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
  [ -n "$common" ] && shared="$(dirname "$common")/../shared/bench"
fi
scratch=${BENCH_DIR:-${TMPDIR:-/tmp}/reelcrate-bench}
corpus="$scratch/corpus-$size"

"$here/scripts/setup"
build="$here/build-release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELCRATE_TESTS=OFF >/dev/null
cmake --build "$build" --target reelcrate >/dev/null
reelcrate="$build/src/app/reelcrate"

# The corpus is reproducible, so a finished one is reused.
if [ ! -f "$corpus/.done" ]; then
  rm -rf "$corpus"
  python3 "$shared/make-media.py" "$corpus" "$size" >/dev/null
  touch "$corpus/.done"
fi
args=()
while IFS= read -r -d '' f; do
  case "${f,,}" in
    *.wmv|*.mp4|*.avi|*.mkv|*.flv) args+=(--video "$f") ;;
    *) args+=(--picture "$f") ;;
  esac
done < <(find "$corpus" -maxdepth 1 -type f ! -name '.*' -print0 | sort -z)
