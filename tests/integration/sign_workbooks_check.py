#!/usr/bin/env python3
"""Checks the report that sign_workbooks.scenario saved after the import of a workbook whose CO2
cell holds a stored -0: the wall attributed to that row shows "0 t/m2", and no cell "-0"."""
import re
import sys
import zipfile

with zipfile.ZipFile("minus_zero.xlsx") as book:
    sheet = book.read("xl/worksheets/sheet1.xml").decode("utf-8")
rows = []
for row in re.findall(r"<row [^>]*>(.*?)</row>", sheet):
    cells = re.findall(r'<c r="([A-Z]+)\d+"[^>]*?(?:/>|>(.*?)</c>)', row)
    rows.append({column: re.sub("<[^>]+>", "", value) for column, value in cells if value})
failures = []
north = [r for r in rows if r.get("C") == "Wall north"]
if len(north) != 1 or north[0].get("E") != "0 t/m2":
    failures.append("Wall north's CO2 Reference is not \"0 t/m2\": %s" % north)
negative = [r for r in rows if any(re.match(r"-0(\D|$)", v) for v in r.values())]
if negative:
    failures.append("cells read -0: %s" % negative)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("the report shows the stored -0 as 0 (%d rows)" % len(rows))
