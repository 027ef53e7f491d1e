#!/usr/bin/env python3
"""Writes the sample workbook with odd texts, for the scenario that imports it: a tab in the
header of the Supplier column and an emoji (a character beyond U+FFFF) in the first description.

Usage: odd_texts.py SAMPLE OUT"""
import copy
import sys
import zipfile

BIM = "xl/worksheets/sheet3.xml"
CHANGES = [("<t>Supplier</t>", "<t>Sup\tplier</t>"), ("<t>Wall 250 mm</t>", "<t>Wall \U0001F600 brick</t>")]

sample, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(sample) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
    for info in source.infolist():
        data = source.read(info.filename)
        if info.filename == BIM:
            text = data.decode("utf-8")
            for old, new in CHANGES:
                if text.count(old) != 1:
                    sys.exit("%s holds %d cells %s" % (BIM, text.count(old), old))
                text = text.replace(old, new)
            data = text.encode("utf-8")
        # writestr sets the sizes and checksum of the record it is given
        target.writestr(copy.copy(info), data)
