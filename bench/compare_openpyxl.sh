#!/usr/bin/env bash
# Side by side on one generated reference workbook: this component reading it and visiting every
# cell of the BIM sheet (xlsx_rows), and Debian's python3-openpyxl iterating the same rows in
# read-only mode. Prints both times, the ratios and the peak memory against the unpacked sheet XML.
#   bench/compare_openpyxl.sh [BUILD_DIR] [ROWS] [RUNS]   (BUILD_DIR configured with -DCARBONET_BENCH=ON)
#
# What is compared, so that the two sides do the same work:
# - the same file, made once by xlsx_make (libxlsxwriter) before either side runs;
# - each run is a fresh process: nothing is kept between runs, and the file is in the page cache
#   for both sides alike (the first run of each side is one of the runs);
# - both read the whole workbook (shared strings and every sheet) and visit every cell of the BIM
#   sheet: openpyxl yields each row's values, xlsx_rows asks each cell for its type and then its
#   number or its text as a UnicodeString;
# - wall time: from the start of the program's own code (Python: before "import openpyxl"; C++:
#   main) to the end of the visit. CPU time: the whole process, user + system, from exec, so it
#   counts loading the component's shared libraries on our side and the interpreter's start and
#   the import of openpyxl on the other;
# - xlsx_rows links the xlsx component alone, as the plug-in's import uses it; xlsx_import runs
#   the plug-in's whole import of the same file (the read and the reference rows built from it),
#   timed and measured the same way;
# - the best of RUNS runs of each side (default 5) is compared, as the machine may be busy; the
#   load average is printed with the figures.
set -euo pipefail
BUILD=${1:-build-bench}
ROWS=${2:-50000}
RUNS=${3:-5}
PYTHON=${PYTHON:-/usr/bin/python3}  # Debian's interpreter, where python3-openpyxl is installed
TOOL=$BUILD/bin/xlsx_rows
IMPORT=$BUILD/bin/xlsx_import
MAKE=$BUILD/bin/xlsx_make
for t in "$TOOL" "$IMPORT" "$MAKE"; do
  [ -x "$t" ] || { echo "build $t first (cmake -B $BUILD -DCARBONET_BENCH=ON && cmake --build $BUILD)"; exit 2; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BOOK=$WORK/reference.xlsx
SHEET_BYTES=$("$MAKE" "$BOOK" "$ROWS" | awk '{print $2}')

best() { sort -g | head -1; }
field() { awk -v k="$1" 'NF {for (i = 1; i < NF; i++) if ($i == k) print $(i + 1)}'; }
ours=""
for i in $(seq "$RUNS"); do ours="$ours$("$TOOL" read "$BOOK")"$'\n'; done
OURS_S=$(echo "$ours" | field seconds | best)
OURS_RSS=$(echo "$ours" | field peak_rss_bytes | sort -g | tail -1)
OURS_START=$(echo "$ours" | field start_rss_bytes | sort -g | head -1)
OURS_CPU=$(echo "$ours" | field cpu_seconds | best)
imp=""
for i in $(seq "$RUNS"); do imp="$imp$("$IMPORT" "$BOOK")"$'\n'; done
IMP_S=$(echo "$imp" | field seconds | best)
IMP_RSS=$(echo "$imp" | field peak_rss_bytes | sort -g | tail -1)
IMP_CPU=$(echo "$imp" | field cpu_seconds | best)

PY_OUT=""
for i in $(seq "$RUNS"); do
PY_OUT="$PY_OUT$("$PYTHON" - "$BOOK" <<'PY'
import os, resource, sys, time
t0 = time.perf_counter()
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
rows = cells = 0
for row in wb["BIM"].iter_rows(values_only=True):
    rows += 1
    for v in row:
        if v is not None:
            cells += 1
wall = time.perf_counter() - t0
ru = resource.getrusage(resource.RUSAGE_SELF)
print("rows", rows, "cells", cells, "seconds", wall, "peak_rss_bytes", ru.ru_maxrss * 1024,
      "cpu_seconds", ru.ru_utime + ru.ru_stime)
PY
)"$'\n'
done
PY_S=$(echo "$PY_OUT" | field seconds | best)
PY_RSS=$(echo "$PY_OUT" | field peak_rss_bytes | sort -g | tail -1)
PY_CPU=$(echo "$PY_OUT" | field cpu_seconds | best)

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "workbook: $ROWS rows, sheet XML $SHEET_BYTES bytes unpacked"
echo "xlsx component: $(echo "$ours" | awk 'NF {print $2, "rows,", $4, "cells"; exit}'), best of $RUNS: ${OURS_S}s wall, ${OURS_CPU}s CPU, peak RSS $OURS_RSS bytes ($((OURS_RSS - OURS_START)) above start)"
echo "whole import: $(echo "$imp" | awk 'NF {print $2, "rows,", $4, "texts"; exit}'), best of $RUNS: ${IMP_S}s wall, ${IMP_CPU}s CPU, peak RSS $IMP_RSS bytes"
echo "openpyxl read-only: $(echo "$PY_OUT" | awk 'NF {print $2, "rows,", $4, "cells"; exit}'), best of $RUNS: ${PY_S}s wall, ${PY_CPU}s CPU, peak RSS $PY_RSS bytes"
awk -v a="$PY_S" -v b="$OURS_S" 'BEGIN {printf "speed-up (wall): %.1fx\n", a / b}'
awk -v a="$PY_CPU" -v b="$OURS_CPU" 'BEGIN {printf "speed-up (CPU): %.1fx\n", a / b}'
awk -v a="$PY_S" -v b="$IMP_S" 'BEGIN {printf "whole import speed-up (wall): %.1fx\n", a / b}'
awk -v a="$PY_CPU" -v b="$IMP_CPU" 'BEGIN {printf "whole import speed-up (CPU): %.1fx\n", a / b}'
awk -v a="$IMP_RSS" -v b="$PY_RSS" 'BEGIN {printf "whole import peak RSS / openpyxl peak RSS: %.2f\n", a / b}'
awk -v r="$OURS_RSS" -v s="$OURS_START" -v x="$SHEET_BYTES" 'BEGIN {printf "peak memory above start / sheet XML: %.2f\n", (r - s) / x}'
