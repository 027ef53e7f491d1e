#!/usr/bin/env python3
"""Checks what a run of the saves' failure roads left, in its working folder: the files its
scenario names on its "# saves:" line are whole (a workbook that reads with its rows, a CSV of
CR LF lines), the names on its "# links:" line are symbolic links still, nothing else is there, and
each small disk given as an argument after the run's output holds nothing but its filler."""
import glob
import os
import sys

import openpyxl

scenario = glob.glob("*.scenario")[0]
saves = []
links = []
for line in open(scenario, encoding="utf-8"):
    if line.startswith("# saves:"):
        saves = line.split(":", 1)[1].split()
    if line.startswith("# links:"):
        links = line.split(":", 1)[1].split()
failed = ["%s is no symbolic link now" % name for name in links if not os.path.islink(name)]
for name in saves:
    if not os.path.isfile(name):
        failed.append("missing: %s" % name)
    elif name.endswith(".xlsx"):
        rows = list(openpyxl.load_workbook(name).active.iter_rows(values_only=True))
        if len(rows) < 2:
            failed.append("%s has %d rows" % (name, len(rows)))
    else:
        data = open(name, "rb").read()
        if not data.endswith(b"\r\n") or data.count(b"\r\n") < 2:
            failed.append("%s is no whole CSV: %r" % (name, data[:80]))
left = [f for f in os.listdir(".") if f not in saves and f not in links and not f.endswith(".scenario")]
if left:
    failed.append("left in the working folder: %s" % left)
for disk in sys.argv[2:]:
    kept = [f for f in os.listdir(disk) if f != "filler"]
    if kept:
        failed.append("left on %s: %s" % (disk, kept))
if failed:
    print("\n".join(failed))
    sys.exit(1)
print("saved whole: %s; the disks hold only their fillers" % (", ".join(saves) or "nothing"))
