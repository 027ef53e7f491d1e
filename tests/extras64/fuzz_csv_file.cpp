// Reads any bytes as a CSV file under each reader setting, and runs every field through
// base64: encoding then decoding gives the field back, and decoding any text stays inside
// the bytes it was given.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "extras64/csv_file.h"
#include "winsim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_csv_file_" + std::to_string(getpid()) + ".csv")).string();
  static const std::u16string win = winsim::toWindowsPath(path);
  if (size == 0) return 0;
  const std::uint8_t settings = data[0];
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  const char separator = (settings & 1) ? ';' : ',';
  Csv_File csv(separator, (settings & 2) != 0);
  csv.endsWithSeparator = (settings & 4) != 0;
  if (!csv.open(win.c_str())) return 0;
  int records = 0;
  while (csv.readRecord()) {
    if (++records > static_cast<int>(size) + 1) std::abort();
    for (int i = 0; i < csv.count(); ++i) {
      const char* field = csv.field(i);
      const int n = static_cast<int>(std::strlen(field));
      if (n > Csv_File::kLineBuffer) std::abort();
      std::unique_ptr<MxBuff> e(encodeBase64(field, n));
      if (e->length != (n + 2) / 3 * 4) std::abort();
      std::unique_ptr<MxBuff> d(decodeBase64(reinterpret_cast<const char*>(e->data), e->length));
      if (d->length != n || (n && std::memcmp(d->data, field, static_cast<std::size_t>(n)) != 0)) std::abort();
      std::unique_ptr<MxBuff> any(decodeBase64(field, n));
      if (any->length > n) std::abort();
      csv.fieldInt(i, 0);
      csv.fieldDouble(i, 0);
    }
  }
  return 0;
}
