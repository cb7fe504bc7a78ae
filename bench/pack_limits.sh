#!/usr/bin/env bash
# cvpack pack at its limits: a sparse file of 3 GiB is refused at once (no
# gigabytes read), and a file of 1 GiB (mixed: program bytes, text, noise)
# packs and expands back byte for byte, with the wall time and the peak
# resident memory of each step.
# Usage: bench/pack_limits.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/pack-limits-XXXXXX")
trap 'rm -rf "$work"' EXIT
cvpack="$build/cvpack"
measure() {  # prints "wall s, peak KB, exit" of the command
  local start end status=0
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >"$work/out" 2>"$work/err" || status=$?
  end=$(date +%s.%N)
  printf '%6.2f s, peak %7d KB, exit %d' "$(echo "$end - $start" | bc)" "$(tail -n 1 "$work/rss")" "$status"
}

truncate -s 3G "$work/SPARSE.BIN"
printf '3 GiB sparse file:   pack    %s\n' "$(measure "$cvpack" pack "$work/SPARSE.BIN" "$work/SPARSE.BI\$")"
sed 's/^/                     /' "$work/err"
[ ! -e "$work/SPARSE.BI\$" ] || { echo "an output was written"; exit 1; }

# 1 GiB: 1 MiB blocks of the cvpack program, of text, of noise, in turn.
head -c 1048576 /dev/urandom >"$work/noise"
{ yes 'install the program files from the disk in drive A: onto the hard disk' || true; } | head -c 1048576 >"$work/text"
head -c 1048576 "$cvpack" >"$work/prog"
for i in $(seq 1 1024); do
  case $((i % 3)) in 0) cat "$work/prog" ;; 1) cat "$work/text" ;; 2) cat "$work/noise" ;; esac
done >"$work/BIG.BIN"
printf '1 GiB file:          pack    %s\n' "$(measure "$cvpack" pack "$work/BIG.BIN" "$work/BIG.BI\$")"
printf '                     %s bytes -> %s bytes\n' "$(stat -c %s "$work/BIG.BIN")" "$(stat -c %s "$work/BIG.BI\$")"
printf '1 GiB file:          expand  %s\n' "$(measure "$cvpack" expand "$work/BIG.BI\$" "$work/BACK.BIN")"
if cmp -s "$work/BIG.BIN" "$work/BACK.BIN"; then
  echo "                     round trip byte for byte"
else
  echo "                     round trip DIFFERS"; exit 1
fi
printf '1 GiB file:          info    %s\n' "$(measure "$cvpack" info "$work/BIG.BI\$")"
