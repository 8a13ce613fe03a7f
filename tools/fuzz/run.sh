#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer + UndefinedBehaviorSanitizer in their
# own build folder and runs each for SECONDS (default 30): the reply path (fuzz_reply), the
# screen-file reader (fuzz_screenfile), the account file (fuzz_accounts) and the setup data file reader
# with the field rules a restore checks (fuzz_setupfile). Exits non-zero when any
# of them finds a crash, a sanitizer report or an answer its model disagrees with; the input that did
# it is left in the build folder as crash-* (or leak-*, timeout-*).
#   usage: tools/fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_reply fuzz_screenfile fuzz_accounts fuzz_setupfile)
dir=${FC_FUZZ_BUILD_DIR:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFC_FUZZ=ON -DFC_BUILD_TESTS=OFF -DFC_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target "${targets[@]}" -j"$(nproc)"

# Seeds, one folder per target.
seed() {  # seed TARGET NAME BYTES(printf format)
  mkdir -p "$dir/corpus-$1"
  printf "$3" >"$dir/corpus-$1/seed-$2"
}
# fuzz_reply: request selector, register count, then a reply as it comes off the line.
seed fuzz_reply read '\x00\x02\x00\x03\x04\x00\x0a\xff\xff\xcb\x41'
seed fuzz_reply write-single '\x01\x01\x00\x06\x00\x95\x01\x02\x18\x66'
seed fuzz_reply write-multiple '\x02\x02\x00\x10\x00\x95\x00\x02\x50\x35'
seed fuzz_reply exception '\x00\x02\x00\x83\x02\x91\x31'
# fuzz_screenfile: a screen file as the program writes it, and one with odd lines.
seed fuzz_screenfile saved '3,1200,1440,0\r\n5,0,-15,2\r\n20,1234.5,60,1\r\n'
seed fuzz_screenfile odd '3,1200\r\n1440,0\r\n\r\nx,1,2,3\r\n7,1e3,2,0'
# fuzz_accounts: role and name hash to look for, then the default account file.
seed fuzz_accounts defaults '\x03\x00\x5c\x7a\x30\x21\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00\xc1\x52\x00\x00\x69\x5f\x00\x00\x01\x00\x00\x00\x02\x53\x00\x00\xc3\x57\x00\x00\x02\x00\x00\x00\x5c\x7a\x00\x00\x92\x53\x00\x00\x03\x00\x00\x00'
seed fuzz_accounts partial-tail '\x02\x00\x00\x00\x5c\x7a\x00\x00\x92\x53\x00\x00\x03\x00\x00\x00\x01\x02\x03'
# fuzz_setupfile: a zero-filled setup file, and one that passes every field rule (the simulated
# controller's settings with texts left empty).
mkdir -p "$dir/corpus-fuzz_setupfile"
head -c 614 /dev/zero >"$dir/corpus-fuzz_setupfile/seed-zeros"
python3 - "$dir/corpus-fuzz_setupfile/seed-valid" <<'PY'
import struct, sys
regs = {}
for n in range(21):
    b = 910 + 4 * n
    regs.update({b: (3 << 2) | (1 << 4), b + 1: 0, b + 2: 33, b + 3: 0})
regs.update(dict(zip(range(23, 44), [1, 4800, 4800, 600, 600, 3, 3, 400, 5, 3, 3, 0, 0, 300, 300, 3, 300, 30, 30, 60, 30])))
regs.update(dict(zip(range(45, 65), [110, 95, 90, 90, 5] * 2 + [102, 110, 97, 90, 30] * 2)))
regs.update({65 + i: 55 for i in range(25)})
regs.update({90 + i: 115 for i in range(10)})
regs.update({740: 0x10, 741: 2, 900: 0, 901: 30, 1000: 1, 1001: 6, 1002: 1, 1003: 1, 1252: 1, 1253: 33, 1254: 33})
regs.update({800 + i: 24 for i in range(45)})
blocks = [(910, 84), (23, 9), (32, 12), (45, 20), (65, 35), (740, 2), (750, 36), (800, 45), (900, 2), (1000, 4), (1110, 55), (1252, 3)]
data = b"".join(struct.pack("<H", regs.get(s + k, 0)) for s, c in blocks for k in range(c))
open(sys.argv[1], "wb").write(data)
PY

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for t in "${targets[@]}"; do
  echo "== $t for $seconds s"
  case $t in
    fuzz_accounts) max_len=4100 ;;     # 341 records and a partial one
    fuzz_screenfile) max_len=4096 ;;
    fuzz_setupfile) max_len=700 ;;     # a setup file and some more
    *) max_len=300 ;;                  # more than the 257-byte receive buffer
  esac
  # The account fuzzer writes and syncs a real file on every run: on a memory file system that costs
  # nothing, so it gets through far more inputs.
  tmp=${TMPDIR:-/tmp}
  case $t in fuzz_accounts | fuzz_setupfile) [ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm ;; esac
  if ! TMPDIR=$tmp "$dir/bin/$t" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
      -artifact_prefix="$dir/$t-" "$dir/corpus-$t"; then
    echo "!! $t failed"
    status=1
  fi
done
exit $status
