// xlsx_make FILE ROWS: writes a generated reference workbook of ROWS data rows and prints the
// size of its BIM sheet XML once unpacked, for the side-by-side comparison script.
#include <cstdio>
#include <cstdlib>

#include "reference_workbook.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xlsx_make FILE ROWS\n");
    return 2;
  }
  if (!bench::writeReferenceWorkbook(argv[1], std::atoi(argv[2]))) return 1;
  std::printf("sheet_xml_bytes %lld\n", bench::sheetXmlSize(argv[1]));
  return 0;
}
