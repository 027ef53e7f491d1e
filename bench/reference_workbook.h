// A generated reference workbook: a "Config" sheet and a "BIM" sheet of n data rows with the
// columns a real one has (texts, units, four values, three user texts).
#pragma once
#include <sys/resource.h>

#include <string>

namespace bench {

// Writes the workbook to hostPath; answers false when the writer fails.
bool writeReferenceWorkbook(const std::string& hostPath, int rows);

// Bytes of the workbook's BIM sheet XML once unpacked (unzip -l), for the memory figure.
long long sheetXmlSize(const std::string& hostPath);

// Peak resident memory of this process so far, in bytes.
inline long long peakResidentBytes() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<long long>(ru.ru_maxrss) * 1024;
}

}  // namespace bench
