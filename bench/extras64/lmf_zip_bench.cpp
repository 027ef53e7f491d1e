// 100 MB of project data written and read through FileLMFWriter and FileLMFReader, against the
// same entries written and read with the zip library called directly; the same data written and
// read under a password (AES); and every entry of archives of many small entries found by name.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "extras64/file_lmf.h"
#include "extras64/zip_archive.h"
#include "winsim.h"

namespace {

// Ten entries of 10,000,000 bytes each make the 100 MB that each pass writes and reads.
constexpr int kEntries = 10;
constexpr std::size_t kEntrySize = 10'000'000;

// Text-like content that deflates about as well as the plug-in's XML entries.
const std::string& entryData() {
  // Built once, on first use, by an immediately invoked lambda and shared by every benchmark, so
  // generating it stays out of the timed loops.
  static const std::string data = [] {
    std::string s;
    s.reserve(kEntrySize);
    unsigned x = 7;
    while (s.size() < kEntrySize) {
      // A linear congruential step on an unsigned value, which wraps modulo 2^32, seeded with 7,
      // so the rows and the compressed sizes are the same on every run.
      x = x * 1103515245u + 12345u;
      s += "<row id=\"" + std::to_string(x % 100000) + "\" value=\"" + std::to_string((x >> 8) % 9973) + "\"/>\n";
    }
    // The last row appended usually overshoots, so the string is cut back to exactly kEntrySize,
    // the length the read checks compare against.
    s.resize(kEntrySize);
    return s;
  }();
  return data;
}

std::string hostPath(const char* name) {
  // The process id in the name keeps concurrent runs apart; e.g. "a.lmf" under pid 4242 becomes
  // lmf_bench_4242a.lmf in the temporary folder.
  return (std::filesystem::temp_directory_path() / (std::string("lmf_bench_") + std::to_string(getpid()) + name)).string();
}

std::u16string entryName(int i) { return u"Entry" + winsim::utf8ToUtf16(std::to_string(i)) + u".xml"; }

void BM_FileLMF(benchmark::State& state) {
  const std::string path = hostPath("a.lmf");
  const std::u16string win = winsim::toWindowsPath(path);
  const std::string& data = entryData();
  std::vector<char> buffer(kEntrySize);
  for (auto _ : state) {
    {
      // The writer lives in its own block, so it is destroyed before the reader is constructed on
      // the same path.
      FileLMFWriter w(win, u"Carbonet/", true);
      for (int i = 0; i < kEntries; ++i) {
        w.open(entryName(i).c_str());
        w.write(data.data(), static_cast<std::uint32_t>(data.size()));
      }
    }
    FileLMFReader r(win, u"Carbonet/");
    for (int i = 0; i < kEntries; ++i) {
      // A failed open or a short read ends this pass; SkipWithError marks the run as failed, and
      // the state loop stops at its next check.
      if (!r.open(entryName(i).c_str()) || r.read(buffer.data(), r.size()) != static_cast<int>(kEntrySize)) {
        state.SkipWithError("read failed");
        break;
      }
    }
  }
  // Payload bytes are counted once per pass, although each pass both writes and reads them; e.g.
  // one iteration reports 100,000,000 bytes.
  state.SetBytesProcessed(state.iterations() * kEntries * static_cast<std::int64_t>(kEntrySize));
  std::filesystem::remove(path);
}

void BM_MinizipDirect(benchmark::State& state) {
  const std::string path = hostPath("b.zip");
  const std::string& data = entryData();
  std::vector<char> buffer(kEntrySize);
  for (auto _ : state) {
    // APPEND_STATUS_CREATE starts a fresh file on each pass, so entries never pile up from earlier
    // passes.
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (int i = 0; i < kEntries; ++i) {
      // The names carry the same folder prefix given to FileLMFWriter, so both benchmarks store
      // entries under the same names.
      const std::string name = "Carbonet/" + winsim::utf16ToUtf8(entryName(i));
      // Deflate at level 3 with raw deflate windows, no password, and the final argument turning
      // zip64 on.
      zipOpenNewFileInZip4_64(z, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 3, 0, -MAX_WBITS,
                              DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0x0A2D, 0x0800, 1);
      zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size()));
      zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
    // Reading is inside the timed pass, as in BM_FileLMF, so each iteration times writing and
    // reading together.
    unzFile u = unzOpen64(path.c_str());
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = "Carbonet/" + winsim::utf16ToUtf8(entryName(i));
      if (unzLocateFile(u, name.c_str(), 2) != UNZ_OK || unzOpenCurrentFile(u) != UNZ_OK ||
          unzReadCurrentFile(u, buffer.data(), static_cast<unsigned>(kEntrySize)) != static_cast<int>(kEntrySize)) {
        state.SkipWithError("read failed");
        break;
      }
      // Each entry is closed before the next one is located.
      unzCloseCurrentFile(u);
    }
    unzClose(u);
  }
  state.SetBytesProcessed(state.iterations() * kEntries * static_cast<std::int64_t>(kEntrySize));
  std::filesystem::remove(path);
}

// Written under a password: AES entries.
void writeAes(const std::u16string& win) {
  const std::string& data = entryData();
  // w is destroyed when this function returns, before any caller opens the same path.
  ZipArchiveWriter w(win, true, "password");
  for (int i = 0; i < kEntries; ++i) {
    w.begin_write_file(winsim::utf16ToUtf8(entryName(i)).c_str(), nullptr);
    w.write_file(data.data(), data.size());
  }
}

void BM_AesWrite(benchmark::State& state) {
  const std::string path = hostPath("c.zip");
  // Each iteration rewrites the same c.zip, which is removed once the run ends.
  for (auto _ : state) writeAes(winsim::toWindowsPath(path));
  state.SetBytesProcessed(state.iterations() * kEntries * static_cast<std::int64_t>(kEntrySize));
  std::filesystem::remove(path);
}

// The AES entries read in 16 KiB pieces, as extract does.
void BM_AesRead(benchmark::State& state) {
  const std::string path = hostPath("c.zip");
  const std::u16string win = winsim::toWindowsPath(path);
  // Written once before the timed loop, so only reading is measured, and the read never depends on
  // BM_AesWrite having run.
  writeAes(win);
  std::vector<char> buffer(16 * 1024);
  for (auto _ : state) {
    ZipArchive z(win, "password");
    for (int i = 0; i < kEntries; ++i) {
      std::uint64_t total = 0;
      if (z.locate_file(winsim::utf16ToUtf8(entryName(i)).c_str()))
        for (std::uint64_t n; (n = z.read_file(buffer.data(), buffer.size())) != 0;) total += n;
      if (total != kEntrySize) {
        state.SkipWithError("read failed");
        break;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * kEntries * static_cast<std::int64_t>(kEntrySize));
  std::filesystem::remove(path);
}

// Every entry of an archive of state.range(0) small entries found by name, in archive order.
void BM_LocateEveryEntry(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string path = hostPath("d.zip");
  const std::u16string win = winsim::toWindowsPath(path);
  std::vector<std::string> names;
  {
    // Written once, outside the timed loop, with no password.
    ZipArchiveWriter w(win, true, nullptr);
    for (int i = 0; i < entries; ++i) {
      names.push_back("Carbonet/Entry" + std::to_string(i) + ".xml");
      w.begin_write_file(names.back().c_str(), nullptr);
      w.write_file("<row/>", 6);
    }
  }
  for (auto _ : state) {
    // Opening the archive is inside the timed loop, so the time counts the open as well as the
    // lookups.
    ZipArchive z(win, nullptr);
    for (const std::string& name : names)
      if (!z.locate_file(name.c_str())) {
        state.SkipWithError("entry not found");
        break;
      }
  }
  // Items are lookups, e.g. one iteration over 100,000 entries reports 100,000 items.
  state.SetItemsProcessed(state.iterations() * entries);
  std::filesystem::remove(path);
}

}  // namespace

// MinTime(2.0) keeps repeating each 100 MB pass until at least two seconds have run.
BENCHMARK(BM_AesWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AesRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LocateEveryEntry)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MinizipDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FileLMF)->Unit(benchmark::kMillisecond)->MinTime(2.0);
