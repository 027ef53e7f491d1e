#!/usr/bin/env python3
"""zip_forms.py FORM SOURCE DESTINATION: the zip archive SOURCE rewritten by Python's zipfile in
one of the forms other programs write, its entries in their order:

  zip64-all      every size and offset in zip64 fields, in the local headers and the directory,
                 and a zip64 end record (as writers that always take zip64 make them)
  zip64-offsets  the directory's local header offsets in zip64 fields, the sizes in 32 bits
                 (the directory rewritten after zipfile wrote it)
  entries-N      the entries followed by small ones up to N entries in all
  doubled        the first entry whose name ends in .xml or .json once more at the end
  bzip2, lzma    every entry compressed with that method
"""
import struct
import sys
import warnings
import zipfile

form, source, destination = sys.argv[1:4]
warnings.simplefilter("ignore")  # a doubled name is wanted here
with zipfile.ZipFile(source) as a:
    entries = [(i, a.read(i.filename)) for i in a.infolist()]

method = {"bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}.get(form, zipfile.ZIP_DEFLATED)
if form == "zip64-all":
    zipfile.ZIP64_LIMIT = -1
with zipfile.ZipFile(destination, "w", method) as b:
    for info, data in entries:
        copy = zipfile.ZipInfo(info.filename, info.date_time)
        copy.compress_type = method if info.compress_type else zipfile.ZIP_STORED
        copy.external_attr = info.external_attr
        b.writestr(copy, data)
    if form.startswith("entries-"):
        for n in range(len(entries), int(form[len("entries-"):])):
            b.writestr("filler/%d.txt" % n, b"%d\n" % n, zipfile.ZIP_STORED)
    if form == "doubled":
        info, data = next(e for e in entries if e[0].filename.endswith((".xml", ".json")))
        b.writestr(info.filename, data)

if form == "zip64-offsets":
    # The directory written again with each record's offset in a zip64 field of its own.
    data = open(destination, "rb").read()
    end = data.rindex(b"PK\x05\x06")
    count, size, offset = struct.unpack("<HII", data[end + 10:end + 20])
    records, at = b"", offset
    for _ in range(count):
        fixed = bytearray(data[at:at + 46])
        n, m, k = struct.unpack("<HHH", fixed[28:34])
        local = struct.unpack("<I", fixed[42:46])[0]
        extra = struct.pack("<HHQ", 1, 8, local) + data[at + 46 + n:at + 46 + n + m]
        fixed[6:8] = struct.pack("<H", 45)
        fixed[30:32] = struct.pack("<H", len(extra))
        fixed[42:46] = b"\xff\xff\xff\xff"
        records += bytes(fixed) + data[at + 46:at + 46 + n] + extra + data[at + 46 + n + m:at + 46 + n + m + k]
        at += 46 + n + m + k
    tail = bytearray(data[end:])
    tail[12:16] = struct.pack("<I", len(records))
    open(destination, "wb").write(data[:offset] + records + bytes(tail))
