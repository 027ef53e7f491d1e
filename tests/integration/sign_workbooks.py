#!/usr/bin/env python3
"""Writes the sample workbook with cells changed in its XML, for the scenarios that import them:
Config references with two signs, a sign, a hexadecimal form or a character that is no letter, or
one that names no column; a BIM number cell with two signs or a stored -0; user-column titles
renamed, left out or named like a property of the element's set.

Usage: sign_workbooks.py SAMPLE OUT_DIR"""
import os
import sys
import zipfile

from workbook_cells import rewrite

CONFIG, BIM = "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"
B1 = '<c r="B1" t="inlineStr"><is><t>A</t></is></c>'
B2 = '<c r="B2" t="n"><v>2</v></c>'
B3 = '<c r="B3" t="inlineStr"><is><t>c</t></is></c>'
G3 = '<c r="G3" t="n"><v>0.02</v></c>'
K2 = '<c r="K2" t="inlineStr"><is><t>Supplier</t></is></c>'
L2 = '<c r="L2" t="inlineStr"><is><t>Note</t></is></c>'


def text(ref, value):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, value)


# name: (part, ((cell, changed), ...))
CASES = {
    "config_plus_minus.xlsx": (CONFIG, ((B2, text("B2", "+-2")),)),
    "config_minus_plus.xlsx": (CONFIG, ((B2, text("B2", "-+2")),)),
    "config_zero.xlsx": (CONFIG, ((B1, '<c r="B1" t="n"><v>0</v></c>'),)),
    "config_hex_dollar.xlsx": (CONFIG, ((B3, text("B3", "$C")),)),
    "config_hex_0x.xlsx": (CONFIG, ((B2, text("B2", "0x10")),)),
    "config_blank.xlsx": (CONFIG, ((B2, text("B2", " ")),)),
    "config_bracket.xlsx": (CONFIG, ((B1, text("B1", "[")),)),
    "cell_plus_minus.xlsx": (BIM, ((G3, '<c r="G3" t="n"><v>+-0.02</v></c>'),)),
    "cell_minus_zero.xlsx": (BIM, ((G3, '<c r="G3" t="n"><v>-0</v></c>'),)),
    "titles_renamed.xlsx": (BIM, ((K2, text("K2", "Vendor")), (L2, text("L2", "Remark")))),
    "titles_untitled.xlsx": (BIM, ((K2, ""),)),
    "title_quantity.xlsx": (BIM, ((K2, text("K2", "Quantity")),)),
}

sample, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
with zipfile.ZipFile(sample) as source:
    for name, (part, changes) in CASES.items():
        rewrite(source, os.path.join(out, name), part, changes, name)
