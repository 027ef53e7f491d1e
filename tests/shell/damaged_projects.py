"""Writes projects of the house sample as another program would make them (Python's zipfile, XML
written by hand), one sound and one per way of damaging an entry.

Usage: damaged_projects.py OUT_DIR SAMPLES_DIR
Writes OUT_DIR/sound.lmf and OUT_DIR/<case>.lmf for every case of CASES."""
import io
import os
import sys
import zipfile

# The element data map: walls 11 and 12 on the first reference row, wall 13 on the second.
MAP_ENTRIES = [
    (11, "7", "m2", "KV-01", "MC-1", "0.02", "Wall 250 mm"),
    (12, "4", "m2", "KV-01", "MC-1", "0.02", "Wall 250 mm"),
    (13, "2.5", "m3", "KV-02", "MC-2", "0.03", "Wall, cast"),
]
SHEET_ROWS = [
    ("IfcWall", "MC-1", "KV-01", "m2", "0.02", "45.5", "Wall 250 mm"),
    ("IfcWall", "MC-2", "KV-02", "m3", "0.03", "3", "Wall, cast"),
    ("IfcWall", "MC-4", "KV-04", "u", "1.5", "0", "Door set"),
    ("IfcBeam", "MC-5", "505", "m", "2.5", "99.99", "Beam"),
]


def map_xml(entries=MAP_ENTRIES, count=None, second_param=None, description=None, titles=("Supplier", "Note")):
    """second_param: id -> extra attribute text; description: id -> the description's XML;
    titles: the first two user-column titles (the workbook's by default)."""
    second_param = second_param or {}
    description = description or {}
    out = ["<?xml version='1.0' encoding='UTF-8'?>\n",
           "<MoravelMap mapMoravelcount='%s'>\n" % (len(entries) if count is None else count)]
    for ident, quantity, unit_of_ref, kvtl, cls, co2, desc in entries:
        key = str(ident)
        out.append("  <FirstParam OBJECT_ID='%s'>\n" % ident)
        out.append("    <SecondParam ExcelFileName='' quantity='%s' unit='1' elementIFC='IfcWall' classMoravel='%s'"
                   " KVTL='%s' unicode='' unitOfRef='%s' CO2reference='%s' H2Oreference='0'"
                   " energyReference='0' budgetReference='0'%s>\n"
                   % (quantity, cls, kvtl, unit_of_ref, co2, second_param.get(key, "")))
        out.append("      <Description>%s</Description>\n" % description.get(key, desc))
        out.append("      <userDefiniedColumn1>%s</userDefiniedColumn1>\n"
                   "      <userDefiniedColumn2>%s</userDefiniedColumn2>\n"
                   "      <userDefiniedColumn3/>\n" % titles)
        out.append("    </SecondParam>\n  </FirstParam>\n")
    out.append("</MoravelMap>\n")
    return "".join(out)


def sheet_xml(rows=SHEET_ROWS, count=None):
    out = ["<?xml version='1.0' encoding='UTF-8'?>\n",
           "<DataSheet ExcelPath='' vecDataRowsCount='%s'>\n  <DataRows>\n" % (len(rows) if count is None else count)]
    for element, cls, kvtl, unit_of_ref, co2, budget, desc in rows:
        out.append("    <DataRow ElementIFC='%s' classMoravel='%s' KVTL='%s' uniclass='' unitOfRef='%s'"
                   " environmentalImpactCO2='%s' environmentalImpactH2O='0' environmentalImpactEnergy='0'"
                   " budget='%s'>\n      <Description>%s</Description>\n    </DataRow>\n"
                   % (element, cls, kvtl, unit_of_ref, co2, budget, desc))
    out.append("  </DataRows>\n</DataSheet>\n")
    return "".join(out)


EXPORTER = ("<?xml version='1.0' encoding='UTF-8'?>\n"
            "<Exporter SummaryOnTop='true' ExtraSpacing='false' UseColors='true' UseUserColors='true'"
            " AddColumnCount='true' Distinct='false' Theme='0' Guid='{103BABCA-6358-4BAB-A72C-6994FE9811BF}'"
            " AddView='false' View='4' ViewsOnSeparateSheet='false'>\n  <Name>From another program</Name>\n"
            "  <Columns>\n    <Column Grouping='true'>\n      <Property Set=' Element Specific' Name='IfcEntity'/>\n"
            "    </Column>\n  </Columns>\n</Exporter>\n")


def with_row(rows, index, **changes):
    fields = ["element", "cls", "kvtl", "unit", "co2", "budget", "desc"]
    row = list(rows[index])
    for k, v in changes.items():
        row[fields.index(k)] = v
    return rows[:index] + [tuple(row)] + rows[index + 1:]


def utf16(text):
    return b"\xff\xfe" + text.replace("encoding='UTF-8'", "encoding='UTF-16'").encode("utf-16-le", "surrogatepass")


def half(data):
    return data[: len(data) // 2]


def bad_config(workbook):
    """The workbook with a Config row whose column is neither a number nor a letter."""
    src = zipfile.ZipFile(io.BytesIO(workbook))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            data = src.read(info.filename)
            if info.filename == "xl/worksheets/sheet2.xml":
                data = data.replace(b"<t>c</t>", b"<t>cc</t>", 1)
                assert b"<t>cc</t>" in data
            dst.writestr(info.filename, data)
    return out.getvalue()


LONG = "Q" + "9" * 199999
BOMB = ("<!DOCTYPE MoravelMap [<!ENTITY e0 'lol'>"
        + "".join("<!ENTITY e%d '%s'>" % (i, ("&e%d;" % (i - 1)) * 10) for i in range(1, 10)) + "]>")


def declared(text, name, codec):
    """The document declared in `name` and written in it."""
    return text.replace("encoding='UTF-8'", "encoding='%s'" % name).encode(codec)


# The element data map in the encodings the XML reader reads; wall 12's description needs more
# than ASCII.
def other_encodings():
    desc = "Wall \u2013 \u00e9"
    doc = map_xml(description={"12": desc})
    def utf(codec, name, bom):
        return bom + doc.replace("encoding='UTF-8'", "encoding='%s'" % name).encode(codec)
    return {
        "utf32be_with_mark": (utf("utf-32-be", "UTF-32", b"\x00\x00\xfe\xff"), desc),
        "utf32le_with_mark": (utf("utf-32-le", "UTF-32", b"\xff\xfe\x00\x00"), desc),
        "utf16be_without_mark": (utf("utf-16-be", "UTF-16", b""), desc),
        "utf8_with_mark": (utf("utf-8", "UTF-8", b"\xef\xbb\xbf"), desc),
        "windows1252": (declared(doc, "windows-1252", "cp1252"), desc),
        "windows1250": (declared(doc, "windows-1250", "cp1250"), desc),
        "latin1": (declared(map_xml(description={"12": "Wall \u00e9 \u00fc"}), "ISO-8859-1", "latin-1"),
                   "Wall \u00e9 \u00fc"),
    }


DEEP = "<x>" * 300 + "deep" + "</x>" * 300
ENTRIES = {
    "DataSheet.xml": sheet_xml().encode(),
    "Carbonetmap.xml": map_xml().encode(),
    "exporter.xml": EXPORTER.encode(),
}
# Each case: the entry it damages and its bytes (None: the entry is left out).
CASES = {
    "map_nan_quantity": {"Carbonetmap.xml": map_xml().replace("quantity='4'", "quantity='nan'").encode()},
    # As after the workbook was imported again with other titles.
    "map_nan_other_titles": {"Carbonetmap.xml": map_xml(titles=("Vendor", "Remark"))
                             .replace("quantity='4'", "quantity='nan'").encode()},
    "map_negative_id": {"Carbonetmap.xml": map_xml().replace("OBJECT_ID='12'", "OBJECT_ID='-12'").encode()},
    "map_id_too_large": {"Carbonetmap.xml": map_xml().replace("OBJECT_ID='12'", "OBJECT_ID='18446744073709551628'").encode()},
    "map_id_not_a_number": {"Carbonetmap.xml": map_xml().replace("OBJECT_ID='12'", "OBJECT_ID='x12'").encode()},
    "map_two_unreadable_ids": {"Carbonetmap.xml": map_xml().replace("OBJECT_ID='12'", "OBJECT_ID='a'")
                               .replace("OBJECT_ID='13'", "OBJECT_ID='b'").encode()},
    "map_duplicate_id": {"Carbonetmap.xml": map_xml().replace("OBJECT_ID='13'", "OBJECT_ID='11'").encode()},
    "map_count_past_entries": {"Carbonetmap.xml": map_xml(count=5).encode()},
    "map_member_twice": {"Carbonetmap.xml": map_xml(second_param={"12": " quantity='5'"}).encode()},
    "map_nested_too_deep": {"Carbonetmap.xml": map_xml(description={"12": DEEP}).encode()},
    "map_cut_short": {"Carbonetmap.xml": half(map_xml().encode())},
    "map_utf16_lone_surrogate": {"Carbonetmap.xml": utf16(map_xml(description={"12": "Wall \ud800 250"}))},
    "map_utf16_cut_code_unit": {"Carbonetmap.xml": utf16(map_xml())[:-1]},
    # Big-endian, without a byte-order mark, a low surrogate with no high one before it.
    "map_utf16be_lone_low_surrogate": {"Carbonetmap.xml": map_xml(description={"12": "Wall \udc00"})
                                       .replace("encoding='UTF-8'", "encoding='UTF-16'").encode("utf-16-be", "surrogatepass")},
    # Values of 200,000 characters.
    "map_long_quantity": {"Carbonetmap.xml": map_xml().replace("quantity='4'", "quantity='%s'" % LONG).encode()},
    "map_long_id": {"Carbonetmap.xml": map_xml().replace("OBJECT_ID='12'", "OBJECT_ID='%s'" % LONG).encode()},
    "map_long_count": {"Carbonetmap.xml": map_xml(count=LONG).encode()},
    "map_long_kind": {"Carbonetmap.xml": map_xml().replace("unit='1'", "unit='%s'" % LONG, 1).encode()},
    "sheet_long_count": {"DataSheet.xml": sheet_xml(count=LONG).encode()},
    "sheet_long_value": {"DataSheet.xml": sheet_xml(with_row(SHEET_ROWS, 1, co2=LONG)).encode()},
    "exporter_long_flag": {"exporter.xml": EXPORTER.replace("Distinct='false'", "Distinct='%s'" % LONG).encode()},
    "exporter_long_number": {"exporter.xml": EXPORTER.replace("Theme='0'", "Theme='%s'" % LONG).encode()},
    "exporter_long_guid": {"exporter.xml": EXPORTER.replace("Guid='{103BABCA-6358-4BAB-A72C-6994FE9811BF}'",
                                                            "Guid='%s'" % LONG).encode()},
    # A document type with internal entities, an expansion bomb, an outside definition.
    "map_doctype_entities": {"Carbonetmap.xml": map_xml(description={"12": "&w;"}).replace(
        "<MoravelMap ", '<!DOCTYPE MoravelMap [<!ENTITY w "Wall w">]>\n<MoravelMap ', 1).encode()},
    "map_entity_bomb": {"Carbonetmap.xml": map_xml(description={"12": "&e9;"}).replace(
        "<MoravelMap ", BOMB + "\n<MoravelMap ", 1).encode()},
    "map_outside_definition": {"Carbonetmap.xml": map_xml(description={"12": "&w;"}).replace(
        "<MoravelMap ", '<!DOCTYPE MoravelMap SYSTEM "http://127.0.0.1:9/map.dtd">\n<MoravelMap ', 1).encode()},
    # A reference to an entity that nothing declares.
    "map_undeclared_entity": {"Carbonetmap.xml": map_xml(description={"12": "&w;"}).encode()},
    # Character references that XML does not allow or that are none, and a literal character
    # that XML does not allow, in each XML entry.
    "map_nul_reference": {"Carbonetmap.xml": map_xml(description={"12": "a&#0;b"}).encode()},
    "map_not_a_character_reference": {"Carbonetmap.xml": map_xml(description={"12": "&#xZZ;"}).encode()},
    "map_surrogate_reference": {"Carbonetmap.xml": map_xml(description={"12": "&#xD800;"}).encode()},
    "map_reference_past_unicode": {"Carbonetmap.xml": map_xml(description={"12": "&#x110000;"}).encode()},
    "map_noncharacter_reference": {"Carbonetmap.xml": map_xml(description={"12": "&#xFFFE;"}).encode()},
    "map_control_character": {"Carbonetmap.xml": map_xml(description={"12": "Wall \x01 250"}).encode()},
    "sheet_nul_reference": {"DataSheet.xml": sheet_xml(with_row(SHEET_ROWS, 1, desc="a&#0;b")).encode()},
    "exporter_nul_reference": {"exporter.xml": EXPORTER.replace("From another program", "Report&#0;2026").encode()},
    # A second document element, or text after the first one (of one character too), in each XML
    # entry: what follows the first element is no part of a document.
    "map_two_roots": {"Carbonetmap.xml": (map_xml([MAP_ENTRIES[0], MAP_ENTRIES[2]]) + map_xml([MAP_ENTRIES[1]])
                                          .split("\n", 1)[1]).encode()},
    "map_text_after_root": {"Carbonetmap.xml": (map_xml() + "entry 14\n").encode()},
    "sheet_two_roots": {"DataSheet.xml": (sheet_xml() + sheet_xml(SHEET_ROWS[3:]).split("\n", 1)[1]).encode()},
    "sheet_text_after_root": {"DataSheet.xml": (sheet_xml() + "x").encode()},
    "exporter_two_roots": {"exporter.xml": (EXPORTER + "<Exporter Theme='1'/>\n").encode()},
    "exporter_text_after_root": {"exporter.xml": (EXPORTER + "Report 2\n").encode()},
    "map_doctype_after_root": {"Carbonetmap.xml": (map_xml() + "<!DOCTYPE MoravelMap>\n").encode()},
    "sheet_declaration_after_root": {"DataSheet.xml": (sheet_xml() + '<?xml version="1.0"?>\n').encode()},
    "exporter_declaration_after_root": {"exporter.xml": (EXPORTER + '<?xml version="1.0" encoding="UTF-8"?>\n').encode()},
    # Encodings the XML reader does not read, or bytes that are not whole in the one declared.
    "map_unknown_encoding": {"Carbonetmap.xml": declared(map_xml(description={"12": "Wall \u0436"}), "KOI8-R", "koi8_r")},
    "map_cp1252_byte_without_character": {"Carbonetmap.xml": declared(map_xml(), "windows-1252", "cp1252")
                                          .replace(b"Wall 250", b"Wall \x81 250", 1)},
    "map_utf8_bad_byte": {"Carbonetmap.xml": map_xml().encode().replace(b"Wall 250", b"Wall \xe9 250", 1)},
    "map_utf32be_past_last_character": {"Carbonetmap.xml": b"\x00\x00\xfe\xff" + map_xml().replace(
        "encoding='UTF-8'", "encoding='UTF-32'").encode("utf-32-be").replace(
        "Wall 250".encode("utf-32-be"), b"\x00\x11\x00\x00", 1)},
    "map_utf16_declared_in_one_byte": {"Carbonetmap.xml": map_xml().replace("encoding='UTF-8'", "encoding='UTF-16'").encode()},
    "sheet_nan_value": {"DataSheet.xml": sheet_xml(with_row(SHEET_ROWS, 1, budget="nan")).encode()},
    "sheet_count_past_rows": {"DataSheet.xml": sheet_xml(count=7).encode()},
    "sheet_cut_short": {"DataSheet.xml": half(sheet_xml().encode())},
    "sheet_nan_without_workbook": {"DataSheet.xml": sheet_xml(with_row(SHEET_ROWS, 1, budget="nan")).encode(),
                                   "Carbonet.xlsx": None},
    "exporter_cut_short": {"exporter.xml": half(EXPORTER.encode())},
    "exporter_nested_too_deep": {"exporter.xml": EXPORTER.replace("From another program", DEEP).encode()},
    "workbook_bad_config": {"Carbonet.xlsx": "bad config"},
}


def write_project(path, model, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("lumora/project.json",
                   '{"format": "lumora-project", "model": "%s"}' % ("Z:" + model.replace("/", "\\\\")))
        for name, data in entries.items():
            if data is not None:
                z.writestr("plugins/carbonet/" + name, data)


def main():
    out, samples = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    model = samples + "/house.model.json"
    with open(samples + "/reference.xlsx", "rb") as f:
        workbook = f.read()
    sound = dict(ENTRIES, **{"Carbonet.xlsx": workbook})
    write_project(out + "/sound.lmf", model, sound)
    # Sound maps in other encodings, with wall 12's description as text beside them.
    for name, (data, desc) in other_encodings().items():
        write_project("%s/encoded_%s.lmf" % (out, name), model, dict(sound, **{"Carbonetmap.xml": data}))
        with open("%s/encoded_%s.description" % (out, name), "wb") as f:
            f.write(desc.encode("utf-8"))
    for name, damage in CASES.items():
        entries = dict(sound)
        for entry, data in damage.items():
            entries[entry] = bad_config(workbook) if data == "bad config" else data
        write_project("%s/%s.lmf" % (out, name), model, entries)
        # Each damaged entry's bytes, for the test to compare a saved project with.
        for entry, data in entries.items():
            if data is not None and entry in damage:
                with open("%s/%s.%s" % (out, name, entry), "wb") as f:
                    f.write(data)


if __name__ == "__main__":
    main()
