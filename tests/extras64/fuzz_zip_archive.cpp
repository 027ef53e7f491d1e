// Opens any bytes as a zip archive and reads every entry in every way the reader offers: the
// reader must not crash, read past what it reports, or leave a file behind from a failed extract.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "extras64/zip_archive.h"
#include "winsim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("fuzz_zip_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  const std::string zipPath = (dir / "in.zip").string(), outPath = (dir / "out.bin").string();
  if (FILE* f = std::fopen(zipPath.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::filesystem::remove(outPath);
  // With a password, so that encrypted entries are decoded too.
  ZipArchive z(winsim::toWindowsPath(zipPath), "pw");
  std::vector<std::uint8_t> buffer(1 << 16);
  int n = 0;
  for (bool more = z.first_file(); more && n < 16; more = z.next_file(), ++n) {
    const std::string name(z.entryName(), strnlen(z.entryName(), 260));
    const std::uint64_t got = z.read_file(buffer.data(), buffer.size());
    if (got > buffer.size() || (got > z.entrySize() && z.entrySize() < buffer.size())) std::abort();
    std::u16string text;
    z.read_text(name.c_str(), text);
    if (z.locate_file(name.c_str())) {
      const bool ok = z.extract_file(winsim::toWindowsPath(outPath));
      if (!ok && std::filesystem::exists(outPath)) std::abort();
      std::filesystem::remove(outPath);
    }
  }
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename() != "in.zip") std::abort();  // no partial file left
  return 0;
}
