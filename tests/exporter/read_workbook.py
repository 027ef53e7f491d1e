#!/usr/bin/env python3
"""Prints what openpyxl reads of a workbook as JSON: per sheet its name, cells (value and type),
merged ranges, row outline levels, fills, fonts (colour, face, size, character set, bold, italic,
strike-out), borders, hyperlinks and pictures. Any warning openpyxl gives while loading is listed
too. Usage: read_workbook.py FILE"""
import json
import posixpath
import re
import sys
import warnings
import xml.etree.ElementTree as ElementTree
import zipfile

import openpyxl


def colour(c):
    if c is None or c.type != "rgb":
        return None
    return c.rgb


def pictures(path, index):
    """The pictures in the drawing of the sheet at index (read from the package: openpyxl keeps
    pictures only with an imaging library)."""
    with zipfile.ZipFile(path) as z:
        book_rels = z.read("xl/_rels/workbook.xml.rels").decode()
        book = z.read("xl/workbook.xml").decode()
        rid = re.findall(r'<sheet [^>]*r:id="([^"]+)"', book)[index]
        target = re.search(r'Id="%s"[^>]*Target="([^"]+)"' % rid, book_rels) or \
            re.search(r'Target="([^"]+)"[^>]*Id="%s"' % rid, book_rels)
        sheet = posixpath.normpath(posixpath.join("xl", target.group(1)))
        rels = posixpath.join(posixpath.dirname(sheet), "_rels", posixpath.basename(sheet) + ".rels")
        if rels not in z.namelist():
            return 0
        count = 0
        for t in re.findall(r'Target="([^"]+/drawings/[^"]+)"', z.read(rels).decode()):
            drawing = posixpath.normpath(posixpath.join(posixpath.dirname(sheet), t))
            count += z.read(drawing).decode().count("<xdr:pic>")
        return count


def main(path):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        book = openpyxl.load_workbook(path)
    out = {"warnings": [str(w.message) for w in caught], "sheets": []}
    # Every part of the package must be well-formed XML.
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if name.endswith(".xml") or name.endswith(".rels"):
                try:
                    ElementTree.fromstring(z.read(name))
                except ElementTree.ParseError as e:
                    out["warnings"].append("%s: %s" % (name, e))
    for index, ws in enumerate(book.worksheets):
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                side = lambda s: [s.style, colour(s.color)] if s is not None and s.style else None
                cells[c.coordinate] = {
                    "value": c.value if not hasattr(c.value, "isoformat") else c.value.isoformat(),
                    "type": c.data_type,
                    "fill": colour(c.fill.fgColor) if c.fill.fill_type == "solid" else None,
                    "font": colour(c.font.color) if c.font.color is not None else None,
                    "bold": bool(c.font.b),
                    "italic": bool(c.font.i),
                    "strike": bool(c.font.strike),
                    "fontName": c.font.name,
                    "size": c.font.sz,
                    "charset": c.font.charset,
                    "borders": [side(c.border.left), side(c.border.top), side(c.border.right), side(c.border.bottom)],
                    "align": c.alignment.horizontal,
                    "link": c.hyperlink.target if c.hyperlink is not None else None,
                    "format": c.number_format,
                }
        out["sheets"].append({
            "name": ws.title,
            "cells": cells,
            "merges": sorted(str(r) for r in ws.merged_cells.ranges),
            "levels": {str(r): d.outlineLevel for r, d in ws.row_dimensions.items() if d.outlineLevel},
            "summaryBelow": ws.sheet_properties.outlinePr.summaryBelow if ws.sheet_properties.outlinePr else None,
            "images": pictures(path, index),
            "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
            "maxRow": ws.max_row,
        })
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
