#!/usr/bin/env python3
"""Checks the report that late_plugin_load.scenario saved (late.xlsx in the working folder): it
lists the model's elements under their entities, not only the model's root."""
import sys

import openpyxl

rows = list(openpyxl.load_workbook("late.xlsx").active.iter_rows(values_only=True))
names = {r[2] for r in rows if len(r) > 2}
want = {"Wall south", "Wall north", "Ground slab", "Front door", "Roof"}
missing = want - names
if missing or len(rows) < 30:
    print("late.xlsx lacks elements %s; it has %d rows:" % (sorted(missing), len(rows)))
    for r in rows:
        print("  ", r)
    sys.exit(1)
print("late.xlsx lists the model's elements (%d rows)" % len(rows))
