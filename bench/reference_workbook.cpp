/*
 * Writes and inspects the generated reference workbook with libxlsxwriter and minizip.
 * writeReferenceWorkbook adds a "Config" sheet that maps 13 column keys to 1-based column numbers,
 * then a "BIM" sheet with a heading row, a title row and `rows` data rows, each derived only from
 * its index, so a given count always gives the same cells. sheetXmlSize reopens the written file
 * as a zip and reads the unpacked size of sheet2.xml, the second sheet added, which is the BIM
 * sheet.
 */
#include "reference_workbook.h"

#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include <cstdio>

namespace bench {

bool writeReferenceWorkbook(const std::string& hostPath, int rows) {
  lxw_workbook* wb = workbook_new(hostPath.c_str());
  if (!wb) return false;
  lxw_worksheet* config = workbook_add_worksheet(wb, "Config");
  const char* keys[] = {"column.ElementIFC", "column.ClassMoravel", "column.KVTL", "column.UniclassCode",
                        "column.UnitOfRef",  "column.Description",  "column.CO2",  "column.H2O",
                        "column.Energy",     "column.Budget",       "column.userDefinied", "column.userDefinied",
                        "column.userDefinied"};
  // Row i pairs keys[i] with i + 1, e.g. "column.KVTL" in row 2 gets 3; the three repeated user
  // keys get 11, 12 and 13.
  for (int i = 0; i < 13; ++i) {
    worksheet_write_string(config, static_cast<lxw_row_t>(i), 0, keys[i], nullptr);
    worksheet_write_number(config, static_cast<lxw_row_t>(i), 1, i + 1, nullptr);
  }
  lxw_worksheet* bim = workbook_add_worksheet(wb, "BIM");
  const char* titles[] = {"Element IFC", "Class", "KVTL", "Uniclass", "Unit", "Description", "CO2",
                          "H2O",         "Energy", "Budget", "Supplier", "Note", "Code"};
  // Row 0 holds a heading and row 1 the 13 titles, so data starts at row 2.
  worksheet_write_string(bim, 0, 0, "Reference data", nullptr);
  for (int c = 0; c < 13; ++c) worksheet_write_string(bim, 1, static_cast<lxw_col_t>(c), titles[c], nullptr);
  const char* classes[] = {"IfcWall", "IfcSlab", "IfcBeam", "IfcColumn", "IfcDoor", "IfcWindow", "IfcRoof"};
  const char* units[] = {"u", "m", "m2", "m3"};
  char buf[160];
  for (int i = 0; i < rows; ++i) {
    lxw_row_t r = static_cast<lxw_row_t>(i + 2);
    // The class is written only on every fifth row: i = 0..4 get IfcWall, i = 5 gets IfcSlab, and
    // the seven classes repeat after 35 rows.
    if (i % 5 == 0) worksheet_write_string(bim, r, 0, classes[(i / 5) % 7], nullptr);  // carried down
    std::snprintf(buf, sizeof buf, "MC-%06d", i);
    worksheet_write_string(bim, r, 1, buf, nullptr);
    std::snprintf(buf, sizeof buf, "KV.%03d.%05d", i % 997, i);
    worksheet_write_string(bim, r, 2, buf, nullptr);
    std::snprintf(buf, sizeof buf, "Pr_20_93_%02d_%05d", i % 100, i);
    worksheet_write_string(bim, r, 3, buf, nullptr);
    worksheet_write_string(bim, r, 4, units[i % 4], nullptr);
    std::snprintf(buf, sizeof buf, "Reinforced concrete element, variant %d, class C%d/%d", i, 20 + i % 30, 25 + i % 35);
    worksheet_write_string(bim, r, 5, buf, nullptr);
    // Each value cycles with the index and adds a fraction with endless decimals, e.g. i = 3 gives
    // 0.0375 + 1/3 ≈ 0.3708.
    worksheet_write_number(bim, r, 6, 0.0125 * (i % 800) + 1.0 / 3.0, nullptr);
    worksheet_write_number(bim, r, 7, 0.75 * (i % 120) + 2.0 / 7.0, nullptr);
    worksheet_write_number(bim, r, 8, 12.5 * (i % 333) + 5.0 / 9.0, nullptr);
    worksheet_write_number(bim, r, 9, 3.25 * (i % 1000) + 1.0 / 11.0, nullptr);
    std::snprintf(buf, sizeof buf, "Supplier %d", i % 50);
    worksheet_write_string(bim, r, 10, buf, nullptr);
    std::snprintf(buf, sizeof buf, "note %d", i);
    worksheet_write_string(bim, r, 11, buf, nullptr);
    worksheet_write_number(bim, r, 12, i, nullptr);
  }
  // The file is written at close; its result is the only success reported.
  return workbook_close(wb) == LXW_NO_ERROR;
}

long long sheetXmlSize(const std::string& hostPath) {
  unzFile uf = unzOpen64(hostPath.c_str());
  // -1 means the archive could not be opened, the entry was not found or its info could not be
  // read.
  if (!uf) return -1;
  long long size = -1;
  if (unzLocateFile(uf, "xl/worksheets/sheet2.xml", 0) == UNZ_OK) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK)
      size = static_cast<long long>(info.uncompressed_size);
  }
  unzClose(uf);
  return size;
}

}  // namespace bench
