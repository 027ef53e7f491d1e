// Opens any bytes as a file of the library's own format in each layer type: a file that is no
// header file is refused without being written, and one that opens reads within its image.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "extras64/file_header.h"
#include "extras64/file_layer.h"
#include "winsim.h"

namespace {
std::string contents(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char b[4096];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    std::fclose(f);
  }
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_file_header_" + std::to_string(getpid()) + ".mx")).string();
  static const std::u16string win = winsim::toWindowsPath(path);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  for (int type : {fhPlain, fhBuffered, fhCompressed}) {
    FILE_HEADER h;
    const int fh = openWithHeader(win.c_str(), type, 3, &h, 7, 1, 0);
    if (fh >= 0) {
      char buffer[64];
      while (fhRead(fh, buffer, sizeof buffer) > 0) {
      }
      char text[224];
      fileDescriptionText(text, h.description[0]);
      if (std::strlen(text) >= sizeof text) std::abort();
      tagVersion(&h);
      closeWithHeader(fh);
    }
    if (contents(path) != bytes) std::abort();  // mode 3 never writes
  }
  checkFile(win.c_str(), 4, 0);
  char text[224];
  readFileDescription(win.c_str(), text);
  if (std::strlen(text) >= sizeof text) std::abort();
  return 0;
}
