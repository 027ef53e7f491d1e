"""Writes a copy of a workbook with texts of one of its parts changed, for scenarios that import
workbooks a program could not make through the plug-in's own writer."""
import copy
import sys
import zipfile


def rewrite(source, out, part, changes, name=None):
    """Copies the open zip `source` to `out` with each (old, new) of `changes` replaced in `part`;
    each old text must be in the part exactly once."""
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            data = source.read(info.filename)
            if info.filename == part:
                xml = data.decode("utf-8")
                for old, new in changes:
                    if xml.count(old) != 1:
                        sys.exit("%s%s holds %d cells %s" % (name + ": " if name else "", part, xml.count(old), old))
                    xml = xml.replace(old, new)
                data = xml.encode("utf-8")
            # writestr sets the sizes and checksum of the record it is given
            target.writestr(copy.copy(info), data)
