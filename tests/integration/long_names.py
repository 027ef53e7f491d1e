#!/usr/bin/env python3
"""Checks the reports that long_names.scenario saved in the working folder under names of 255
bytes: both are whole workbooks that list the model's elements, and no other file is left."""
import os
import sys

import openpyxl

names = ["\u0142" * 125 + ".xlsx", "a" * 250 + ".xlsx"]
for name in names:
    assert len(name.encode()) == 255, name
    if not os.path.exists(name):
        print("missing: %s" % name)
        sys.exit(1)
    rows = list(openpyxl.load_workbook(name).active.iter_rows(values_only=True))
    if len(rows) < 20:
        print("%s has only %d rows" % (name, len(rows)))
        sys.exit(1)
left = [f for f in os.listdir(".") if os.path.isfile(f) and f not in names and not f.endswith(".scenario")]
if left:
    print("left beside the reports: %s" % left)
    sys.exit(1)
print("both reports are whole (%s)" % ", ".join(str(len(n.encode())) + " bytes" for n in names))
