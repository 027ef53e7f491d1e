#!/usr/bin/env bash
# Side by side on one generated reference workbook: this component reading it and visiting every
# cell of the BIM sheet (xlsx_rows), and Debian's python3-openpyxl iterating the same rows in
# read-only mode. Prints both times, the ratio and the peak memory against the unpacked sheet XML.
#   bench/compare_openpyxl.sh [BUILD_DIR] [ROWS]      (BUILD_DIR configured with -DCARBONET_BENCH=ON)
set -euo pipefail
BUILD=${1:-build-bench}
ROWS=${2:-50000}
PYTHON=${PYTHON:-/usr/bin/python3}  # Debian's interpreter, where python3-openpyxl is installed
TOOL=$BUILD/bin/xlsx_rows
[ -x "$TOOL" ] || { echo "build $TOOL first (cmake -B $BUILD -DCARBONET_BENCH=ON && cmake --build $BUILD)"; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BOOK=$WORK/reference.xlsx
SHEET_BYTES=$("$TOOL" make "$BOOK" "$ROWS" | awk '{print $2}')

best() { sort -g | head -1; }
ours=""
for i in 1 2 3; do ours="$ours $("$TOOL" read "$BOOK")"$'\n'; done
OURS_S=$(echo "$ours" | awk 'NF {print $8}' | best)
OURS_RSS=$(echo "$ours" | awk 'NF {print $10}' | sort -g | tail -1)
OURS_START=$(echo "$ours" | awk 'NF {print $12}' | sort -g | head -1)
OURS_CPU=$(echo "$ours" | awk 'NF {print $16}' | best)

PY_OUT=""
for i in 1 2 3; do
PY_OUT="$PY_OUT$("$PYTHON" - "$BOOK" <<'PY'
import resource, sys, time
t0 = time.perf_counter()
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
rows = cells = 0
for row in wb["BIM"].iter_rows(values_only=True):
    rows += 1
    for v in row:
        if v is not None:
            cells += 1
print(rows, cells, time.perf_counter() - t0, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024,
      time.process_time())
PY
)"$'\n'
done
PY_S=$(echo "$PY_OUT" | awk 'NF {print $3}' | best)
PY_RSS=$(echo "$PY_OUT" | awk 'NF {print $4}' | sort -g | tail -1)
PY_CPU=$(echo "$PY_OUT" | awk 'NF {print $5}' | best)

echo "workbook: $ROWS rows, sheet XML $SHEET_BYTES bytes unpacked"
echo "xlsx component: $(echo "$ours" | awk 'NF {print $2, "rows,", $4, "cells"; exit}'), best of 3: ${OURS_S}s wall, ${OURS_CPU}s CPU, peak RSS $OURS_RSS bytes ($((OURS_RSS - OURS_START)) above start)"
echo "openpyxl read-only: $(echo "$PY_OUT" | awk 'NF {print $1, "rows,", $2, "cells"; exit}'), best of 3: ${PY_S}s wall, ${PY_CPU}s CPU, peak RSS $PY_RSS bytes"
awk -v a="$PY_S" -v b="$OURS_S" 'BEGIN {printf "speed-up (wall): %.1fx\n", a / b}'
awk -v a="$PY_CPU" -v b="$OURS_CPU" 'BEGIN {printf "speed-up (CPU): %.1fx\n", a / b}'
awk -v r="$OURS_RSS" -v s="$OURS_START" -v x="$SHEET_BYTES" 'BEGIN {printf "peak memory above start / sheet XML: %.2f\n", (r - s) / x}'
