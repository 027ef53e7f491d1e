#!/usr/bin/env python3
"""Writes the sample workbook with odd texts, for the scenario that imports it: a tab in the
header of the Supplier column and an emoji (a character beyond U+FFFF) in the first description.

Usage: odd_texts.py SAMPLE OUT"""
import sys
import zipfile

from workbook_cells import rewrite

BIM = "xl/worksheets/sheet3.xml"
CHANGES = [("<t>Supplier</t>", "<t>Sup\tplier</t>"), ("<t>Wall 250 mm</t>", "<t>Wall \U0001F600 brick</t>")]

sample, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(sample) as source:
    rewrite(source, out, BIM, CHANGES)
