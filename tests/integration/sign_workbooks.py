#!/usr/bin/env python3
"""Writes the sample workbook with one cell changed in its XML, for the scenario that imports
them: Config references with two signs or one that names no column, and a BIM number cell with
two signs.

Usage: sign_workbooks.py SAMPLE OUT_DIR"""
import copy
import os
import sys
import zipfile

CONFIG, BIM = "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"
B1 = '<c r="B1" t="inlineStr"><is><t>A</t></is></c>'
B2 = '<c r="B2" t="n"><v>2</v></c>'
CASES = {
    "config_plus_minus.xlsx": (CONFIG, B2, '<c r="B2" t="inlineStr"><is><t>+-2</t></is></c>'),
    "config_minus_plus.xlsx": (CONFIG, B2, '<c r="B2" t="inlineStr"><is><t>-+2</t></is></c>'),
    "config_zero.xlsx": (CONFIG, B1, '<c r="B1" t="n"><v>0</v></c>'),
    "cell_plus_minus.xlsx": (BIM, '<c r="G3" t="n"><v>0.02</v></c>', '<c r="G3" t="n"><v>+-0.02</v></c>'),
}

sample, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
with zipfile.ZipFile(sample) as source:
    for name, (part, cell, changed) in CASES.items():
        with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as target:
            for info in source.infolist():
                data = source.read(info.filename)
                if info.filename == part:
                    text = data.decode("utf-8")
                    if text.count(cell) != 1:
                        sys.exit("%s: %s holds %d cells %s" % (name, part, text.count(cell), cell))
                    data = text.replace(cell, changed).encode("utf-8")
                # writestr sets the sizes and checksum of the record it is given
                target.writestr(copy.copy(info), data)
