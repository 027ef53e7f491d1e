#!/usr/bin/env python3
"""Checks that title_change_reopen.scenario left every element's property sets as a save and
reopen of the project shows them, after a cancelled and after a confirmed attribution with other
user-column titles, each with a measurement after it. The project load writes "Quantity" without
its unit and "Unit of ref." without its blank text, as it is made to; these two are compared
without that."""
import sys

from psets_dump import sets_after

output = open(sys.argv[1], encoding="utf-8").read().split("\n")

failures, counted = [], 0
for road in ("cancelled", "retitled"):
    live, reopened = sets_after(output, "== " + road), sets_after(output, "== %s, reopened" % road)
    counted += sum(1 for line in live if line.startswith("    "))
    if live != reopened:
        failures.append("the property sets %s differ after the reopen:\n" % road + "\n".join(
            "  %-60s | %s" % pair for pair in zip(live, reopened) if pair[0] != pair[1]))
    if len([line for line in live if line.strip() == "[Carbonet]"]) != (2 if road == "cancelled" else 4):
        failures.append("the elements %s do not all show the set" % road)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("every element's sets (%d property lines) are as reopened" % counted)
