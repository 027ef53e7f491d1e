#!/usr/bin/env python3
"""Checks that reattribution_reopen.scenario left the elements as a save and reopen of the
project shows them: their property sets (as lumora-sim dumps them), the element data panel
(pictured) and the saved report (its cells) are the same before and after. The project load
writes "Quantity" without its unit and "Unit of ref." without its blank text, as it is made to;
these two are compared without that."""
import sys

import openpyxl

from psets_dump import sets_after

output = open(sys.argv[1], encoding="utf-8").read().split("\n")


def cells(name):
    """Every cell of the report but its date."""
    rows = list(openpyxl.load_workbook(name).active.iter_rows(values_only=True))
    return [row for row in rows if row and row[0] != "Date"]


failures = []
attributed, reopened = sets_after(output, "== attributed"), sets_after(output, "== reopened")
if attributed != reopened:
    failures.append("the property sets differ:\n" + "\n".join(
        "  %-60s | %s" % pair for pair in zip(attributed, reopened) if pair[0] != pair[1]))
for element in ("11", "13"):
    a, b = ("%s_%s.png" % (when, element) for when in ("attributed", "reopened"))
    if open(a, "rb").read() != open(b, "rb").read():
        failures.append("the panel of element %s differs: %s, %s" % (element, a, b))
report, again = cells("attributed.xlsx"), cells("reopened.xlsx")
if report != again:
    failures.append("the reports differ:\n" + "\n".join(
        "  %s\n  %s" % pair for pair in zip(report, again) if pair[0] != pair[1]))
# The walls' user texts as the report lists them (an empty text shows as an empty cell).
walls = {row[2]: (row[4], row[5]) for row in report if len(row) > 5 and row[1] == "IfcWall"}
want = {"Wall south": ("Beta", None), "Wall north": ("Acme", "n1"), "Wall east": (None, "n2")}
for name, texts in want.items():
    if walls.get(name) != texts:
        failures.append("%s has the user texts %s in the report, not %s" % (name, walls.get(name), texts))
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("the property sets (%d lines), the panel and the report (%d rows) are as reopened" % (len(attributed), len(report)))
