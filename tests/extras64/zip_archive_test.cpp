#include "extras64/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "common/base/files.h"
#include "extras64/file_lmf.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/xlsx_package.h"

namespace {

namespace fs = std::filesystem;

std::string bytesOf(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  unsigned x = seed;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>((x >> 16) % 7 == 0 ? (x >> 8) : 'a' + (x >> 20) % 4);
  }
  return s;
}

// Python: versions(z, v) asserts that every entry's local header and directory record give v
// as the version needed to extract.
const std::string kSameVersionNeeded =
    "import struct\n"
    "def versions(z, v):\n"
    "    for i in z.infolist():\n"
    "        z.fp.seek(i.header_offset); local = struct.unpack('<4sH', z.fp.read(6))[1]\n"
    "        assert (local, i.extract_version) == (v, v), (i.filename, local, i.extract_version)\n";

bool haveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// A command's whole output, its error stream included, and its exit status.
struct ToolOutput {
  int status = -1;
  std::string text;
};
// The output of a command started with popen (null: it did not start).
ToolOutput toolOutput(FILE* p) {
  ToolOutput out;
  if (!p) return out;
  char piece[1 << 16];
  for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, p)) > 0;) out.text.append(piece, n);
  out.status = pclose(p);
  return out;
}
FILE* startTool(const std::string& command) { return popen((command + " 2>&1").c_str(), "r"); }

// Whether the text, the path taken out and in lower case, holds "warning" or "error" (what is
// left of the success line taken out too).
bool mentionsAFault(std::string text, const std::string& path, const std::string& success) {
  for (const std::string& known : {path, success})
    for (std::size_t at; !known.empty() && (at = text.find(known)) != std::string::npos;)
      text.erase(at, known.size());
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find("warning") != std::string::npos || text.find("error") != std::string::npos;
}

// unzip -t (without a password) and 7z t find the archive sound: both exit 0 and say so, and
// their whole output holds no warning or error (7z exits 0 after "WARNINGS: Headers Error").
void expectSoundToOtherTools(const std::string& path, const std::string& password = "") {
  SCOPED_TRACE(path);
  const std::string quoted = "'" + path + "'";
  // Both at once; 7z's few lines wait in its pipe while unzip's are read.
  FILE* sevenZipRun = startTool("7z t " + (password.empty() ? "" : "-p" + password + " ") + quoted);
  // unzip has no AES: it tests archives without a password.
  if (password.empty()) {
    const ToolOutput unzip = toolOutput(startTool("unzip -t " + quoted));
    EXPECT_EQ(unzip.status, 0) << unzip.text.substr(0, 2000);
    EXPECT_NE(unzip.text.find("No errors detected"), std::string::npos) << unzip.text.substr(0, 2000);
    EXPECT_FALSE(mentionsAFault(unzip.text, path, "No errors detected")) << unzip.text.substr(0, 2000);
  }
  const ToolOutput sevenZip = toolOutput(sevenZipRun);
  EXPECT_EQ(sevenZip.status, 0) << sevenZip.text;
  EXPECT_NE(sevenZip.text.find("Everything is Ok"), std::string::npos) << sevenZip.text;
  EXPECT_FALSE(mentionsAFault(sevenZip.text, path, "Everything is Ok")) << sevenZip.text;
}

// A zip archive of one stored entry whose directory claims the given uncompressed size; a
// claimed size from 4 GiB on is given in a zip64 extra field of the directory. madeBy: the
// directory's "version made by" (host in the high byte). The entry's data is hole zero bytes,
// then data: the archive is the first part, the hole, then the second part.
std::pair<std::string, std::string> storedZipParts(const std::string& name, const std::string& data, std::uint64_t claimed,
                                                   unsigned madeBy = 20, std::uint32_t hole = 0) {
  const bool zip64 = claimed >= 0xFFFFFFFFu;
  const auto claimedSize = static_cast<std::uint32_t>(zip64 ? 0xFFFFFFFFu : claimed);
  auto u16 = [](std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>(v >> 8 & 0xFF); };
  auto u32 = [&](std::string& s, std::uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
  // The checksum of the hole, from that of a piece of zeros, and then of the data after it.
  const std::string zeros(1 << 20, '\0');
  const uLong piece = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  uLong sum = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), hole % zeros.size());
  for (std::uint32_t n = hole / static_cast<std::uint32_t>(zeros.size()); n > 0; --n) sum = crc32_combine(sum, piece, zeros.size());
  const auto crc = static_cast<std::uint32_t>(
      crc32_combine(sum, crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())), data.size()));
  const auto size = static_cast<std::uint32_t>(hole + data.size());
  std::string z;
  u32(z, 0x04034b50), u16(z, 20), u16(z, 0), u16(z, 0), u16(z, 0), u16(z, 0), u32(z, crc), u32(z, size), u32(z, claimedSize);
  u16(z, static_cast<unsigned>(name.size())), u16(z, 0), z += name;
  std::string rest = data;
  const auto cd = static_cast<std::uint32_t>(z.size() + hole + rest.size());
  u32(rest, 0x02014b50), u16(rest, madeBy), u16(rest, 20), u16(rest, 0), u16(rest, 0), u16(rest, 0), u16(rest, 0), u32(rest, crc);
  u32(rest, size), u32(rest, claimedSize), u16(rest, static_cast<unsigned>(name.size())), u16(rest, zip64 ? 12 : 0), u16(rest, 0);
  u16(rest, 0), u16(rest, 0), u32(rest, 0), u32(rest, 0), rest += name;
  if (zip64) u16(rest, 1), u16(rest, 8), u32(rest, static_cast<std::uint32_t>(claimed)), u32(rest, static_cast<std::uint32_t>(claimed >> 32));
  const auto cdSize = static_cast<std::uint32_t>(z.size() + hole + rest.size() - cd);
  u32(rest, 0x06054b50), u16(rest, 0), u16(rest, 0), u16(rest, 1), u16(rest, 1), u32(rest, cdSize), u32(rest, cd), u16(rest, 0);
  return {z, rest};
}
std::string storedZip(const std::string& name, const std::string& data, std::uint64_t claimed, unsigned madeBy = 20) {
  auto [head, rest] = storedZipParts(name, data, claimed, madeBy);
  return head + rest;
}

// Reads the entry by every road a caller takes: extract_file, read_text, read_file in 16 KiB
// pieces and one read_file of the whole size; each must give the data and nothing but it.
void expectEveryRoadReads(ZipArchive& z, const char* name, const std::string& data, const TempDir& dir) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(z.locate_file(name));
  ASSERT_EQ(z.entrySize(), data.size());
  EXPECT_TRUE(z.extract_file(dir.win("road.out")));
  EXPECT_TRUE(dir.get("road.out") == data);
  std::u16string text;
  EXPECT_TRUE(z.read_text(name, text));
  EXPECT_TRUE(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2) == data.substr(0, data.size() / 2 * 2));
  ASSERT_TRUE(z.locate_file(name));
  std::string got, piece(16 * 1024, '\0');
  for (std::uint64_t n; (n = z.read_file(piece.data(), piece.size())) != 0;) got.append(piece.data(), static_cast<std::size_t>(n));
  EXPECT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
  ASSERT_TRUE(z.locate_file(name));
  std::string whole(data.size(), '\0');
  EXPECT_EQ(z.read_file(whole.data(), whole.size()), data.size());
  EXPECT_TRUE(whole == data);
}

class Zip : public ::testing::Test {
 protected:
  std::u16string win(const std::string& name) const { return dir.win(name); }
  // Writes entries through the project-file writer (prefix "Carbonet/").
  void writeProject(const std::string& name, const std::vector<std::pair<std::u16string, std::string>>& entries) {
    FileLMFWriter w(win(name), u"Carbonet/", true);
    for (const auto& [entry, data] : entries) {
      ASSERT_TRUE(w.open(entry.c_str()));
      if (!data.empty()) {
        ASSERT_TRUE(w.write(data.data(), static_cast<std::uint32_t>(data.size())));
      }
    }
  }
  std::vector<std::string> leftovers(const std::string& except) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename() != except) names.push_back(e.path().filename().string());
    }
    return names;
  }
  TempDir dir{"zip"};
};

// Counts the pieces handed to the zip library.
class CountingWriter : public ZipArchiveWriter {
 public:
  using ZipArchiveWriter::ZipArchiveWriter;
  std::vector<std::uint32_t> pieces;
  bool refuse = false;

 protected:
  bool writePiece(const void* data, std::uint32_t count) override {
    pieces.push_back(count);
    return !refuse && ZipArchiveWriter::writePiece(data, count);
  }
};

TEST_F(Zip, ProjectEntriesRoundTrip) {
  const std::string sheet = bytesOf(100000, 1), map = "<map/>";
  writeProject("p.lmf", {{u"DataSheet.xml", sheet}, {u"Carbonetmap.xml", map}, {u"empty.bin", ""}});

  FileLMFReader r(win("p.lmf"), u"Carbonet/");
  std::vector<std::u16string> names;
  r.entryNames(names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Carbonet/DataSheet.xml", u"Carbonet/Carbonetmap.xml", u"Carbonet/empty.bin"}));

  struct Case {
    const char16_t* name;
    std::string data;
  };
  for (const Case& c : {Case{u"DataSheet.xml", sheet}, Case{u"datasheet.XML", sheet}, Case{u"CARBONETMAP.xml", map}}) {
    ASSERT_TRUE(r.open(c.name)) << winsim::utf16ToUtf8(c.name);
    ASSERT_EQ(r.size(), c.data.size());
    std::string got(c.data.size() + 10, '\0');
    EXPECT_EQ(r.read(got.data(), static_cast<std::uint32_t>(got.size())), static_cast<int>(c.data.size()));
    got.resize(c.data.size());
    EXPECT_EQ(got, c.data);
  }
  EXPECT_TRUE(r.open(u"empty.bin"));
  EXPECT_EQ(r.size(), 0u);
  EXPECT_FALSE(r.open(u"missing.xml"));
  EXPECT_FALSE(r.open(nullptr));
  char b;
  EXPECT_EQ(r.read(nullptr, 1), 0);
  EXPECT_EQ(r.read(&b, 0), 0);
}

TEST_F(Zip, ArchiveIsReadByOtherTools) {
  writeProject("p.lmf", {{u"DataSheet.xml", bytesOf(300000, 2)}, {u"Zażółć.txt", "gęś"}});
  const std::string path = dir.host("p.lmf");
  if (!haveTool("unzip") || !haveTool("python3")) GTEST_SKIP() << "unzip or python3 missing";
  EXPECT_EQ(std::system(("unzip -tq '" + path + "' >/dev/null").c_str()), 0);
  const std::string py =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "names = z.namelist()\n"
      "assert names == ['Carbonet/DataSheet.xml', 'Carbonet/Zażółć.txt'], names\n"
      "assert z.read('Carbonet/Zażółć.txt').decode() == 'gęś'\n"
      "i = z.getinfo('Carbonet/DataSheet.xml')\n"
      "assert i.compress_type == zipfile.ZIP_DEFLATED and i.file_size == 300000\n"
      "assert i.flag_bits & 0x800 and i.create_version == 45 and i.create_system == 10, (i.flag_bits, i.create_version, i.create_system)\n"
      + kSameVersionNeeded + "versions(z, 45)\n";
  dir.put("check.py", py);
  EXPECT_EQ(std::system(("python3 '" + dir.host("check.py") + "' '" + path + "'").c_str()), 0);
  if (!haveTool("7z") || !haveTool("bsdtar")) GTEST_SKIP() << "7z or bsdtar missing";
  for (const char* command : {"unzip -l", "bsdtar -tf"})
    EXPECT_EQ(std::system((std::string(command) + " '" + path + "' >/dev/null").c_str()), 0) << command;
  expectSoundToOtherTools(path);
}

TEST_F(Zip, EmptyPathKeepsNoArchive) {
  FileLMFReader r(u"", u"Carbonet/");
  FileLMFWriter w(u"", u"Carbonet/", true);
  char b[4];
  EXPECT_FALSE(r.open(u"a"));
  EXPECT_EQ(r.read(b, 4), 0);
  EXPECT_EQ(r.size(), 0u);
  EXPECT_FALSE(w.open(u"a"));
  EXPECT_FALSE(w.write(b, 4));
  std::vector<std::u16string> names{u"stale"};
  r.entryNames(names);
  EXPECT_TRUE(names.empty());
}

TEST_F(Zip, WriterOnAMissingFolderFails) {
  try {
    ZipArchiveWriter w(win("no/such/folder/p.zip"), true, nullptr);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "zipOpen");
  }
  FileLMFWriter w(win("no/such/folder/p.zip"), u"", true);
  EXPECT_FALSE(w.open(u"a"));
  // A name no file system takes is refused at the start, not lost at the close.
  FileLMFWriter tooLong(win(std::string(5000, 'n')), u"", true);
  EXPECT_FALSE(tooLong.open(u"a"));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // Adding to an archive that does not exist fails as well.
  EXPECT_THROW(ZipArchiveWriter(win("absent.zip"), false, nullptr), std::runtime_error);
}

TEST_F(Zip, NotAZipIsRefusedAndNothingIsExtracted) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  for (const Case& c : {Case{"text", "this is not a zip archive\n"}, Case{"empty", ""},
                        Case{"cut", std::string("PK\x03\x04\x14\x00", 6)}}) {
    dir.put("bad.zip", c.bytes);
    ZipArchive z(win("bad.zip"), nullptr);
    EXPECT_EQ(z.entryCount(), 0u) << c.what;
    EXPECT_FALSE(z.locate_file("a")) << c.what;
    EXPECT_FALSE(z.first_file()) << c.what;
    EXPECT_FALSE(z.next_file()) << c.what;
    EXPECT_FALSE(z.extract_file(win("out.bin"))) << c.what;
    EXPECT_FALSE(fs::exists(dir.host("out.bin"))) << c.what;
    FileLMFReader r(win("bad.zip"), u"");
    EXPECT_FALSE(r.open(u"a")) << c.what;
  }
  ZipArchive missing(win("missing.zip"), nullptr);
  EXPECT_FALSE(missing.isOpen());
  EXPECT_FALSE(missing.first_file());
}

TEST_F(Zip, DamagedEntryLeavesTheTargetAsItWas) {
  const std::string data = bytesOf(200000, 3);
  {
    ZipArchiveWriter w(win("d.zip"), true, nullptr);
    w.begin_write_file("big.bin", nullptr);
    w.write_file(data.data(), data.size());
  }
  std::string zip = dir.get("d.zip");
  // Spoil the compressed data in the middle of the entry.
  for (std::size_t i = 1000; i < 1200; ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5A);
  dir.put("d.zip", zip);
  dir.put("target.bin", "previous contents");

  ZipArchive z(win("d.zip"), nullptr);
  ASSERT_TRUE(z.locate_file("big.bin"));
  EXPECT_FALSE(z.extract_file(win("target.bin")));
  EXPECT_EQ(dir.get("target.bin"), "previous contents");
  EXPECT_EQ(leftovers("d.zip"), std::vector<std::string>{"target.bin"});
  std::string buffer(data.size(), '\0');
  ASSERT_TRUE(z.locate_file("big.bin"));
  EXPECT_LT(z.read_file(buffer.data(), buffer.size()), data.size());

  // A copy from the damaged entry answers false.
  ZipArchiveWriter w(win("copy.zip"), true, nullptr);
  EXPECT_FALSE(w.copy_file(z, "big.bin"));
  EXPECT_FALSE(w.copy_file(z, "absent"));
}

TEST_F(Zip, ExtractReplacesTheTarget) {
  {
    ZipArchiveWriter w(win("e.zip"), true, nullptr);
    w.begin_write_file("Doc/A.txt", nullptr);
    w.write_file("alpha", 5);
  }
  dir.put("a.txt", "older and longer contents");
  ZipArchive z(win("e.zip"), nullptr);
  ASSERT_TRUE(z.locate_file("doc/a.TXT"));
  EXPECT_STREQ(z.entryName(), "Doc/A.txt");
  EXPECT_TRUE(z.extract_file(win("a.txt")));
  EXPECT_EQ(dir.get("a.txt"), "alpha");
  EXPECT_EQ(leftovers("e.zip"), std::vector<std::string>{"a.txt"});
}

TEST_F(Zip, TextWithMarkRoundTrip) {
  const std::u16string text = u"Zażółć gęślą jaźń \U0001F600";
  {
    ZipArchiveWriter w(win("t.zip"), true, nullptr);
    w.write_text("with.txt", text, true);
    w.write_text("without.txt", text, false);
    w.write_text("empty.txt", u"", false);
  }
  ZipArchive z(win("t.zip"), nullptr);
  std::u16string got;
  ASSERT_TRUE(z.read_text("WITH.txt", got));
  EXPECT_EQ(got, u"\xFEFF" + text);
  ASSERT_TRUE(z.locate_file("with.txt"));
  char first[2];
  EXPECT_EQ(z.read_file(first, 2), 2u);
  EXPECT_EQ(std::string(first, 2), "\xFF\xFE");
  ASSERT_TRUE(z.read_text("without.txt", got));
  EXPECT_EQ(got, text);
  ASSERT_TRUE(z.read_text("empty.txt", got));
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(z.read_text("absent.txt", got));
}

TEST_F(Zip, OddSizedEntryDropsItsLastByteAsText) {
  {
    ZipArchiveWriter w(win("o.zip"), true, nullptr);
    w.begin_write_file("odd", nullptr);
    w.write_file("a\0b\0c", 5);
  }
  ZipArchive z(win("o.zip"), nullptr);
  std::u16string got;
  ASSERT_TRUE(z.read_text("odd", got));
  EXPECT_EQ(got, u"ab");
}

TEST_F(Zip, AClaimedSizeIsNotTrusted) {
  dir.put("ok.zip", storedZip("t.txt", std::string("a\0b\0", 4), 4));
  ZipArchive ok(win("ok.zip"), nullptr);
  std::u16string got;
  ASSERT_TRUE(ok.read_text("t.txt", got));
  EXPECT_EQ(got, u"ab");
  // Four bytes that claim to be 4 GB - 2: refused without asking for the memory.
  dir.put("big.zip", storedZip("t.txt", std::string("a\0b\0", 4), 0xFFFFFFFEu));
  ZipArchive big(win("big.zip"), nullptr);
  ASSERT_TRUE(big.locate_file("t.txt"));
  EXPECT_EQ(big.entrySize(), 0xFFFFFFFEu);
  EXPECT_FALSE(big.read_text("t.txt", got));
  EXPECT_LE(got.size(), 2u);
}

// An entry whose directory and local header say 0 bytes but which holds data (its size damaged
// to 0), stored or deflated: no road takes it as empty; a sound empty entry still reads.
TEST_F(Zip, AnEntryWhoseSizeWasDamagedToZeroIsRefused) {
  writeProject("p.zip", {{u"a.xml", "<a>some text of the entry</a>"}, {u"empty.xml", ""}});
  std::string deflated = dir.get("p.zip");
  std::size_t patched = 0;
  // The uncompressed size and the name's length and place in a local header and a directory record.
  for (const auto& [signature, sizeAt, lengthAt, nameAt] :
       {std::tuple<const char*, std::size_t, std::size_t, std::size_t>{"PK\x03\x04", 22, 26, 30}, {"PK\x01\x02", 24, 28, 46}})
    for (std::size_t at = deflated.find(signature); at != std::string::npos; at = deflated.find(signature, at + 4))
      if (deflated[at + lengthAt] == 14 && deflated.compare(at + nameAt, 14, "Carbonet/a.xml") == 0)
        deflated.replace(at + sizeAt, 4, std::string(4, '\0')), ++patched;
  ASSERT_EQ(patched, 2u);
  dir.put("deflated.zip", deflated);
  dir.put("stored.zip", storedZip("Carbonet/a.xml", "abcd", 0));
  for (const char* archive : {"deflated.zip", "stored.zip"}) {
    SCOPED_TRACE(archive);
    ZipArchive z(win(archive), nullptr);
    EXPECT_FALSE(z.locate_file("Carbonet/a.xml"));
    std::u16string text;
    EXPECT_FALSE(z.read_text("Carbonet/a.xml", text));
    FileLMFReader reader(win(archive), u"Carbonet/");
    EXPECT_FALSE(reader.open(u"a.xml"));
  }
  FileLMFReader sound(win("p.zip"), u"Carbonet/");
  ASSERT_TRUE(sound.open(u"empty.xml"));
  EXPECT_EQ(sound.size(), 0u);
  ZipArchive z(win("p.zip"), nullptr);
  std::u16string text = u"x";
  EXPECT_TRUE(z.read_text("Carbonet/empty.xml", text));
  EXPECT_TRUE(text.empty());
}

// Archives of Python's zipfile with every size and offset in zip64 fields or only the offsets,
// and of as many entries as the end record's 16-bit count holds (more are read elsewhere):
// every entry is found and read whole.
TEST_F(Zip, ZipSixtyFourFieldsAndEveryEntryCountAreRead) {
  writeProject("p.zip", {{u"a.xml", bytesOf(70000, 3)}, {u"b.bin", bytesOf(20, 4)}});
  for (const char* form : {"zip64-all", "zip64-offsets", "entries-65535"}) {
    SCOPED_TRACE(form);
    const std::string name = std::string(form) + ".zip";
    ASSERT_TRUE(testing_support::rewriteZipForm(form, (dir.path() / "p.zip").string(), (dir.path() / name).string()));
    ZipArchive z(win(name), nullptr);
    const std::string prefix = "entries-";
    EXPECT_EQ(z.entryCount(), std::string(form).rfind(prefix, 0) == 0 ? std::stoul(form + prefix.size()) : 2u);
    expectEveryRoadReads(z, "Carbonet/a.xml", bytesOf(70000, 3), dir);
    expectEveryRoadReads(z, "Carbonet/b.bin", bytesOf(20, 4), dir);
  }
}

TEST_F(Zip, NullNameIsADash) {
  {
    ZipArchiveWriter w(win("n.zip"), true, nullptr);
    w.begin_write_file(nullptr, nullptr);
    w.write_file("x", 1);
  }
  ZipArchive z(win("n.zip"), nullptr);
  ASSERT_TRUE(z.first_file());
  EXPECT_STREQ(z.entryName(), "-");
  EXPECT_FALSE(z.next_file());
}

TEST_F(Zip, DetailsAreStoredAndLoaded) {
  const ZipEntryDetails d{30, 15, 10, 24, 11, 2023, 0, 0, 0x20};
  {
    ZipArchiveWriter w(win("t.zip"), true, nullptr);
    w.begin_write_file("dated", &d);
    w.write_file("x", 1);
    w.begin_write_file("undated", nullptr);  // closes "dated"
  }
  ZipArchive z(win("t.zip"), nullptr);
  ASSERT_TRUE(z.locate_file("dated"));
  const ZipEntryDetails& got = z.entryDetails();
  EXPECT_EQ(got.year, 2023);
  EXPECT_EQ(got.month, 11);
  EXPECT_EQ(got.day, 24);
  EXPECT_EQ(got.hour, 10);
  EXPECT_EQ(got.minute, 15);
  EXPECT_EQ(got.second, 30);
  EXPECT_EQ(got.externalAttributes, 0x20u);
  EXPECT_NE(got.dosDate, 0u);
  ASSERT_TRUE(z.locate_file("undated"));
  EXPECT_EQ(z.entryDetails().dosDate, 0u);
  EXPECT_EQ(z.entryDetails().externalAttributes, 0u);
}

TEST_F(Zip, Zip64SizesAreRead) {
  if (!haveTool("zip") || !haveTool("python3")) GTEST_SKIP() << "zip or python3 missing";
  // Entries of 15 bytes whose sizes the archive gives in zip64 extra fields.
  dir.put("a.txt", "hello, world!!\n");
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && zip -q -fz fz.zip a.txt").c_str()), 0);
  const std::string py =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    with z.open('a.txt', 'w', force_zip64=True) as f: f.write(b'hello, world!!\\n')\n";
  dir.put("make.py", py);
  ASSERT_EQ(std::system(("python3 '" + dir.host("make.py") + "' '" + dir.host("py.zip") + "'").c_str()), 0);
  for (const char* name : {"fz.zip", "py.zip"}) {
    ZipArchive z(win(name), nullptr);
    ASSERT_TRUE(z.locate_file("a.txt")) << name;
    EXPECT_EQ(z.entrySize(), 15u) << name;
    std::string got(20, '\0');
    EXPECT_EQ(z.read_file(got.data(), got.size()), 15u) << name;
    EXPECT_EQ(got.substr(0, 15), "hello, world!!\n") << name;
    std::u16string text;
    EXPECT_TRUE(z.read_text("a.txt", text)) << name;
    EXPECT_EQ(text.size(), 7u) << name;
    ASSERT_TRUE(z.locate_file("a.txt"));
    EXPECT_TRUE(z.extract_file(win("out.txt"))) << name;
    EXPECT_EQ(dir.get("out.txt"), "hello, world!!\n") << name;
  }
  // A size past 4 GiB comes back whole; the project reader answers its low 32 bits.
  const std::uint64_t huge = 0x100000002ull;
  dir.put("big.zip", storedZip("t.txt", std::string("a\0b\0", 4), huge));
  ZipArchive big(win("big.zip"), nullptr);
  ASSERT_TRUE(big.locate_file("t.txt"));
  EXPECT_EQ(big.entrySize(), huge);
  FileLMFReader r(win("big.zip"), u"");
  ASSERT_TRUE(r.open(u"t.txt"));
  EXPECT_EQ(r.size(), 2u);
  // Four bytes are no such entry.
  std::u16string text;
  EXPECT_FALSE(big.read_text("t.txt", text));
  ASSERT_TRUE(big.locate_file("t.txt"));
  dir.put("out.txt", "kept");
  EXPECT_FALSE(big.extract_file(win("out.txt")));
  EXPECT_EQ(dir.get("out.txt"), "kept");
}

// A buffer whose every 16 MiB are the same 16 MiB of memory: a read of gigabytes lands in it
// without taking their room.
class AliasedBuffer {
 public:
  explicit AliasedBuffer(std::size_t size) : size_((size + kPiece - 1) / kPiece * kPiece) {
    fd_ = memfd_create("aliased", 0);
    EXPECT_EQ(ftruncate(fd_, kPiece), 0);
    void* base = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    EXPECT_NE(base, MAP_FAILED);
    base_ = static_cast<char*>(base);
    for (std::size_t at = 0; at < size_; at += kPiece)
      EXPECT_NE(mmap(base_ + at, kPiece, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_, 0), MAP_FAILED);
  }
  ~AliasedBuffer() {
    munmap(base_, size_);
    close(fd_);
  }
  AliasedBuffer(const AliasedBuffer&) = delete;
  AliasedBuffer& operator=(const AliasedBuffer&) = delete;
  char* data() const { return base_; }

 private:
  static constexpr std::size_t kPiece = 16 << 20;
  std::size_t size_;
  int fd_ = -1;
  char* base_ = nullptr;
};

// A read of more than 2 GiB answers a count that fits its answer: the largest a read gives,
// the next read the rest, then 0; the entry's last bytes land at its end. The entry is stored
// in a sparse file.
TEST_F(Zip, AReadPast2GiBAnswersWhatItRead) {
  const std::uint32_t hole = (2048u + 16) << 20;  // 2 GiB and 16 MiB
  const std::string end = "the entry's end.";
  const std::uint64_t size = hole + end.size();
  const auto [head, rest] = storedZipParts("big.bin", end, size, 20, hole);
  {
    std::ofstream out(dir.host("big.zip"), std::ios::binary);
    out << head;
    out.seekp(static_cast<std::streamoff>(head.size() + hole));
    out << rest;
    ASSERT_TRUE(out.good());
  }
  AliasedBuffer buffer(size);
  FileLMFReader r(win("big.zip"), u"");
  ASSERT_TRUE(r.open(u"big.bin"));
  EXPECT_EQ(r.size(), size);
  const int first = r.read(buffer.data(), static_cast<std::uint32_t>(size));
  EXPECT_EQ(first, 0x7FFFF000);
  ASSERT_GT(first, 0);
  EXPECT_EQ(r.read(buffer.data() + first, static_cast<std::uint32_t>(size - first)), static_cast<int>(size - 0x7FFFF000));
  EXPECT_EQ(std::string(buffer.data() + size - end.size(), end.size()), end);
  EXPECT_EQ(r.read(buffer.data(), 16), 0);
}

TEST_F(Zip, PasswordProtectedEntries) {
  const std::string data = bytesOf(50000, 8);
  {
    ZipArchiveWriter w(win("p.zip"), true, "pw");
    w.begin_write_file("secret.bin", nullptr);
    w.write_file(data.data(), 20000);
    w.write_file(data.data() + 20000, data.size() - 20000);
    w.write_text("note.txt", u"zażółć", false);
    w.write_text("empty.txt", u"", false);
    w.begin_write_file("plain.txt", nullptr, nullptr);
    w.write_file("open", 4);
  }
  ZipArchive z(win("p.zip"), "pw");
  ASSERT_TRUE(z.locate_file("secret.bin"));
  std::string got(data.size() + 10, '\0');
  EXPECT_EQ(z.read_file(got.data(), got.size()), data.size());
  EXPECT_TRUE(got.substr(0, data.size()) == data);
  std::u16string text;
  EXPECT_TRUE(z.read_text("note.txt", text));
  EXPECT_EQ(text, u"zażółć");
  EXPECT_TRUE(z.read_text("empty.txt", text));
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(z.read_text("plain.txt", text));  // a plain entry reads with the password too
  ASSERT_TRUE(z.locate_file("secret.bin"));
  EXPECT_TRUE(z.extract_file(win("secret.out")));
  EXPECT_TRUE(dir.get("secret.out") == data);

  // Without the password, or with a wrong one, the entry does not open.
  for (const char* password : {static_cast<const char*>(nullptr), "wrong"}) {
    ZipArchive other(win("p.zip"), password);
    ASSERT_TRUE(other.locate_file("note.txt"));
    EXPECT_FALSE(other.open_file());
    EXPECT_FALSE(other.read_text("note.txt", text));
    ASSERT_TRUE(other.locate_file("secret.bin"));
    dir.put("secret.out", "kept");
    EXPECT_FALSE(other.extract_file(win("secret.out")));
    EXPECT_EQ(dir.get("secret.out"), "kept");
    EXPECT_TRUE(other.read_text("plain.txt", text));
  }

  if (!haveTool("7z") || !haveTool("python3") || !haveTool("zip")) GTEST_SKIP() << "zip, 7z or python3 missing";
  EXPECT_EQ(std::system(("7z t -ppw '" + dir.host("p.zip") + "' >/dev/null").c_str()), 0);
  const std::string py =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.getinfo('secret.bin').flag_bits & 1 and z.getinfo('secret.bin').compress_type == 99\n"
      "assert not z.getinfo('plain.txt').flag_bits & 1\n";
  dir.put("check.py", py);
  EXPECT_EQ(std::system(("python3 '" + dir.host("check.py") + "' '" + dir.host("p.zip") + "'").c_str()), 0);
  // Archives encrypted by another program, stored and deflated.
  dir.put("other.txt", "from elsewhere");
  dir.put("long.txt", bytesOf(30000, 9));
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && zip -q -P s3cret other.zip other.txt long.txt && zip -q -0 -P s3cret stored.zip other.txt").c_str()), 0);
  for (const char* archive : {"other.zip", "stored.zip"}) {
    ZipArchive other(win(archive), "s3cret");
    ASSERT_TRUE(other.locate_file("other.txt")) << archive;
    EXPECT_TRUE(other.extract_file(win("other.out"))) << archive;
    EXPECT_EQ(dir.get("other.out"), "from elsewhere") << archive;
  }
  ZipArchive other(win("other.zip"), "s3cret");
  ASSERT_TRUE(other.locate_file("long.txt"));
  EXPECT_TRUE(other.extract_file(win("long.out")));
  EXPECT_TRUE(dir.get("long.out") == bytesOf(30000, 9));
}

TEST_F(Zip, ANewArchiveReplacesTheOldOneOnlyWhenWhole) {
  writeProject("p.lmf", {{u"old", "old data"}});
  const std::string before = dir.get("p.lmf");
  {
    CountingWriter w(win("p.lmf"), true, nullptr);
    EXPECT_EQ(dir.get("p.lmf"), before);  // untouched while the writer works
    w.begin_write_file("new", nullptr);
    w.refuse = true;
    EXPECT_THROW(w.write_file("x", 1), std::runtime_error);
  }
  EXPECT_EQ(dir.get("p.lmf"), before);
  EXPECT_EQ(leftovers("p.lmf"), std::vector<std::string>{});
  {
    FileLMFWriter w(win("p.lmf"), u"", true);
    ASSERT_TRUE(w.open(u"new"));
    ASSERT_TRUE(w.write("new data", 8));
    EXPECT_EQ(dir.get("p.lmf"), before);
  }
  EXPECT_EQ(leftovers("p.lmf"), std::vector<std::string>{});
  ZipArchive z(win("p.lmf"), nullptr);
  std::vector<std::string> names;
  for (bool ok = z.first_file(); ok; ok = z.next_file()) names.emplace_back(z.entryName());
  EXPECT_EQ(names, std::vector<std::string>{"new"});
}

TEST_F(Zip, AddingToAnArchiveKeepsItsEntries) {
  writeProject("a.lmf", {{u"one", "1"}});
  {
    FileLMFWriter w(win("a.lmf"), u"Carbonet/", false);
    ASSERT_TRUE(w.open(u"two"));
    ASSERT_TRUE(w.write("22", 2));
  }
  FileLMFReader r(win("a.lmf"), u"Carbonet/");
  std::vector<std::u16string> names;
  r.entryNames(names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Carbonet/one", u"Carbonet/two"}));
}

TEST_F(Zip, CopyFileCopiesAWholeEntry) {
  const std::string data = bytesOf(70000, 4);
  {
    ZipArchiveWriter w(win("s.zip"), true, nullptr);
    w.begin_write_file("Data", nullptr);
    w.write_file(data.data(), data.size());
  }
  ZipArchive source(win("s.zip"), nullptr);
  {
    ZipArchiveWriter w(win("c.zip"), true, nullptr);
    EXPECT_TRUE(w.copy_file(source, "data"));
  }
  ZipArchive z(win("c.zip"), nullptr);
  ASSERT_TRUE(z.locate_file("data"));
  std::string got(data.size(), '\0');
  EXPECT_EQ(z.read_file(got.data(), got.size()), data.size());
  EXPECT_EQ(got, data);
}

TEST_F(Zip, WritesGoInPiecesOfSixteenMebibytes) {
  const std::uint64_t piece = ZipArchiveWriter::kWritePiece;
  std::vector<char> data(piece + 1, 'z');
  struct Case {
    std::uint64_t count;
    std::vector<std::uint32_t> pieces;
  };
  CountingWriter w(win("w.zip"), true, nullptr);
  for (const Case& c : {Case{0, {}}, Case{1, {1}}, Case{piece, {std::uint32_t(piece)}}, Case{piece + 1, {std::uint32_t(piece), 1}}}) {
    w.pieces.clear();
    w.begin_write_file("e", nullptr);
    w.write_file(data.data(), c.count);
    EXPECT_EQ(w.pieces, c.pieces) << c.count;
  }
  w.refuse = true;
  try {
    w.write_file(data.data(), 5);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "write_file");
  }
}

TEST_F(Zip, APasswordGivesAesEntriesThatOtherToolsExtract) {
  const std::string data = bytesOf(300000, 10), small = "seven bytes";
  {
    ZipArchiveWriter w(win("aes.zip"), true, "PW");
    w.begin_write_file("secret.bin", nullptr);
    w.write_file(data.data(), 100000);
    w.write_file(data.data() + 100000, data.size() - 100000);
    w.begin_write_file("small.txt", nullptr);
    w.write_file(small.data(), small.size());
    w.begin_write_file("empty.txt", nullptr);
    ASSERT_TRUE(w.close());
  }
  ZipArchive own(win("aes.zip"), "PW");
  ASSERT_TRUE(own.locate_file("secret.bin"));
  EXPECT_TRUE(own.extract_file(win("own.bin")));
  EXPECT_TRUE(dir.get("own.bin") == data);

  if (!haveTool("7z") || !haveTool("bsdtar") || !haveTool("python3")) GTEST_SKIP() << "7z, bsdtar or python3 missing";
  // AE-1 of strength 256 over deflate, the checksum kept.
  const std::string py =
      "import sys, zipfile, zlib, struct\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for i in z.infolist():\n"
      "    assert i.compress_type == 99 and i.flag_bits & 1, (i.filename, i.compress_type)\n"
      "    assert i.extra[:4] == b'\\x01\\x99\\x07\\x00', i.extra\n"
      "    version, ae, strength, method = struct.unpack('<H2sBH', i.extra[4:11])\n"
      "    assert (version, ae, strength, method) == (1, b'AE', 3, 8), (version, ae, strength, method)\n"
      "assert z.getinfo('secret.bin').CRC == zlib.crc32(open(sys.argv[2], 'rb').read())\n"
      + kSameVersionNeeded + "versions(z, 51)\n";
  dir.put("check.py", py);
  EXPECT_EQ(std::system(("python3 '" + dir.host("check.py") + "' '" + dir.host("aes.zip") + "' '" + dir.host("own.bin") + "'").c_str()), 0);
  const std::string archive = "'" + dir.host("aes.zip") + "'";
  expectSoundToOtherTools(dir.host("aes.zip"), "PW");
  fs::create_directories(dir.path() / "7z");
  fs::create_directories(dir.path() / "bsd");
  EXPECT_EQ(std::system(("7z x -y -pPW -o'" + dir.host("7z") + "' " + archive + " >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system(("bsdtar -x --passphrase PW -C '" + dir.host("bsd") + "' -f " + archive).c_str()), 0);
  EXPECT_EQ(std::system(("unzip -l " + archive + " >/dev/null").c_str()), 0);
  for (const char* folder : {"7z", "bsd"}) {
    EXPECT_TRUE(dir.get(std::string(folder) + "/secret.bin") == data) << folder;
    EXPECT_EQ(dir.get(std::string(folder) + "/small.txt"), small) << folder;
    EXPECT_TRUE(fs::exists(dir.path() / folder / "empty.txt")) << folder;
  }
  // A wrong password is refused by both.
  EXPECT_NE(std::system(("7z t -pWRONG " + archive + " >/dev/null 2>&1").c_str()), 0);
  fs::create_directories(dir.path() / "wrong");
  EXPECT_NE(std::system(("bsdtar -x --passphrase WRONG -C '" + dir.host("wrong") + "' -f " + archive + " 2>/dev/null").c_str()), 0);
}

TEST_F(Zip, EncryptedArchivesOfOtherProgramsAreRead) {
  if (!haveTool("7z") || !haveTool("zip")) GTEST_SKIP() << "7z or zip missing";
  const std::string big = bytesOf(200000, 11);
  dir.put("a.txt", "from elsewhere");
  dir.put("big.bin", big);
  dir.put("e.txt", "");
  std::string text;
  while (text.size() < 49159) text += "a line of repeated text, ";
  text.resize(49159);
  dir.put("t.txt", text);
  struct Case {
    const char* archive;
    const char* command;
  };
  for (const Case& c : {Case{"aes256.zip", "7z a -tzip -mem=AES256 -pPW aes256.zip a.txt big.bin e.txt t.txt"},
                        Case{"aes128.zip", "7z a -tzip -mem=AES128 -pPW aes128.zip a.txt big.bin e.txt t.txt"},
                        Case{"stored.zip", "7z a -tzip -mx=0 -mem=AES256 -pPW stored.zip a.txt big.bin e.txt t.txt"},
                        Case{"zipcrypto.zip", "zip -q -P PW zipcrypto.zip a.txt big.bin e.txt t.txt"}}) {
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + c.command + " >/dev/null").c_str()), 0) << c.archive;
    ZipArchive z(win(c.archive), "PW");
    expectEveryRoadReads(z, "t.txt", text, dir);
    ASSERT_TRUE(z.locate_file("a.txt")) << c.archive;
    EXPECT_TRUE(z.extract_file(win("a.out"))) << c.archive;
    EXPECT_EQ(dir.get("a.out"), "from elsewhere") << c.archive;
    ASSERT_TRUE(z.locate_file("big.bin")) << c.archive;
    std::string got(big.size() + 1, '\0');
    EXPECT_EQ(z.read_file(got.data(), got.size()), big.size()) << c.archive;
    EXPECT_TRUE(got.substr(0, big.size()) == big) << c.archive;
    std::u16string text = u"stale";
    EXPECT_TRUE(z.read_text("e.txt", text)) << c.archive;
    EXPECT_TRUE(text.empty()) << c.archive;
    // Without the password or with a wrong one: refused, and no data.
    for (const char* password : {static_cast<const char*>(nullptr), "wrong"}) {
      ZipArchive other(win(c.archive), password);
      ASSERT_TRUE(other.locate_file("big.bin")) << c.archive;
      EXPECT_FALSE(other.open_file()) << c.archive;
      EXPECT_EQ(other.read_file(got.data(), got.size()), 0u) << c.archive;
      dir.put("a.out", "kept");
      ASSERT_TRUE(other.locate_file("a.txt")) << c.archive;
      EXPECT_FALSE(other.extract_file(win("a.out"))) << c.archive;
      EXPECT_EQ(dir.get("a.out"), "kept") << c.archive;
    }
  }
}

// Reads the entry whole in pieces: its size, or less when a piece was not zeros.
std::uint64_t zerosRead(ZipArchive& z) {
  std::vector<char> piece(1u << 20), zeros(piece.size());
  std::uint64_t total = 0;
  for (std::uint64_t n; (n = z.read_file(piece.data(), piece.size())) != 0; total += n)
    if (std::memcmp(piece.data(), zeros.data(), static_cast<std::size_t>(n)) != 0) return 0;
  return total;
}

TEST_F(Zip, EntriesOfFourGibibytesAndMoreReadWhole) {
  if (fs::space(dir.path()).available < (256u << 20)) GTEST_SKIP() << "less than 256 MiB free for the archives";
  // Not a multiple of the pieces read: the last bytes come after the raw data is all read.
  const std::uint64_t size = (1ull << 32) + (100ull << 20) + 7;
  std::vector<std::string> archives{"own.zip"};
  // Python writes its archive while the project's writer writes the other.
  FILE* python = nullptr;
  if (haveTool("python3")) {
    const std::string py =
        "import sys, zipfile\n"
        "left = int(sys.argv[2]); block = bytes(1 << 20)\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
        "    with z.open('zeros.bin', 'w', force_zip64=True) as f:\n"
        "        while left:\n"
        "            n = min(left, len(block)); f.write(block[:n] if n < len(block) else block); left -= n\n";
    dir.put("make.py", py);
    python = popen(("python3 '" + dir.host("make.py") + "' '" + dir.host("py.zip") + "' " + std::to_string(size)).c_str(), "r");
    archives.push_back("py.zip");
  }
  {
    ZipArchiveWriter w(win("own.zip"), true, nullptr);
    w.begin_write_file("zeros.bin", nullptr);
    const std::vector<char> zeros(1u << 20);
    for (std::uint64_t left = size; left > 0;) {
      const std::uint64_t n = std::min<std::uint64_t>(left, zeros.size());
      w.write_file(zeros.data(), n);
      left -= n;
    }
    EXPECT_TRUE(w.close());
  }
  if (python) {
    ASSERT_EQ(pclose(python), 0);
  }
  for (const std::string& name : archives) {
    ZipArchive z(win(name), nullptr);
    ASSERT_TRUE(z.locate_file("zeros.bin")) << name;
    EXPECT_EQ(z.entrySize(), size) << name;
    EXPECT_EQ(zerosRead(z), size) << name;
  }
}

TEST_F(Zip, AddingOnAFullDiskKeepsTheOldArchive) {
  const std::string one = bytesOf(20000, 12), two = bytesOf(30000, 13);
  writeProject("a.lmf", {{u"one", one}, {u"two", two}});
  const std::string before = dir.get("a.lmf");
  // Room for a copy of the archive and little more.
  const int code = runWithFileSizeLimit(before.size() + 4096, [&] {
    FileLMFWriter w(win("a.lmf"), u"Carbonet/", false);
    const std::string three = bytesOf(2000000, 14);
    const bool ok = w.open(u"three") && w.write(three.data(), static_cast<std::uint32_t>(three.size())) && w.close();
    return ok ? 1 : 0;
  });
  EXPECT_EQ(code, 0) << "the full disk was not reported";
  EXPECT_EQ(dir.get("a.lmf"), before);
  EXPECT_EQ(leftovers("a.lmf"), std::vector<std::string>{});
  FileLMFReader r(win("a.lmf"), u"Carbonet/");
  std::vector<std::u16string> names;
  r.entryNames(names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Carbonet/one", u"Carbonet/two"}));
  ZipArchive z(win("a.lmf"), nullptr);
  std::u16string text;
  EXPECT_TRUE(z.read_text("Carbonet/two", text));
  EXPECT_EQ(text.size(), two.size() / 2);
}

TEST_F(Zip, APasswordEntryOnAFullDiskFailsAtTheWrite) {
  // The entry is written as it comes: the write itself meets the full disk.
  const int code = runWithFileSizeLimit(64 * 1024, [&] {
    try {
      ZipArchiveWriter w(win("p.zip"), true, "pw");
      w.begin_write_file("big.bin", nullptr);
      const std::string data = bytesOf(2000000, 15);
      for (std::size_t at = 0; at < data.size(); at += 100000) w.write_file(data.data() + at, 100000);
      return w.close() ? 1 : 2;
    } catch (const std::runtime_error& e) {
      return std::string(e.what()) == "write_file" ? 0 : 3;
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(leftovers(""), std::vector<std::string>{});
}

TEST_F(Zip, CloseReportsAnArchiveThatCannotBePutInPlace) {
  // A name the file system refuses is refused at the start.
  EXPECT_THROW(ZipArchiveWriter(win(std::string(5000, 'n') + ".lmf"), true, nullptr), std::runtime_error);
  {
    FileLMFWriter w(win(std::string(5000, 'n') + ".lmf"), u"", true);
    EXPECT_FALSE(w.open(u"a"));
    EXPECT_FALSE(w.close());
  }
  EXPECT_EQ(leftovers(""), std::vector<std::string>{});
  {
    // A folder in the archive's place is refused at the start.
    fs::create_directories(dir.path() / "folder.lmf" / "inside");
    FileLMFWriter refused(win("folder.lmf"), u"", true);
    EXPECT_FALSE(refused.open(u"a"));
  }
  fs::remove_all(dir.path() / "folder.lmf");
  {
    // A folder put in the archive's place while it is written: the rename at the close fails.
    FileLMFWriter w(win("folder.lmf"), u"", true);
    ASSERT_TRUE(w.open(u"a"));
    ASSERT_TRUE(w.write("data", 4));
    fs::create_directories(dir.path() / "folder.lmf" / "inside");
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.open(u"b"));
  }
  EXPECT_EQ(leftovers(""), std::vector<std::string>{"folder.lmf"});
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder.lmf" / "inside"));
  fs::remove_all(dir.path() / "folder.lmf");
  {
    // A refused write: the close answers false and the old archive stays.
    writeProject("p.lmf", {{u"old", "old data"}});
    CountingWriter w(win("p.lmf"), false, nullptr);
    w.begin_write_file("new", nullptr);
    w.refuse = true;
    EXPECT_THROW(w.write_file("x", 1), std::runtime_error);
    EXPECT_FALSE(w.close());
  }
  ZipArchive z(win("p.lmf"), nullptr);
  EXPECT_EQ(z.entryCount(), 1u);
  {
    // A read-only archive is not replaced, and the close says so.
    const std::string before = dir.get("p.lmf");
    fs::permissions(dir.path() / "p.lmf", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    FileLMFWriter w(win("p.lmf"), u"", true);
    ASSERT_TRUE(w.open(u"new"));
    ASSERT_TRUE(w.write("data", 4));
    EXPECT_FALSE(w.close());
    EXPECT_EQ(dir.get("p.lmf"), before);
    EXPECT_EQ(leftovers("p.lmf"), std::vector<std::string>{});
    fs::permissions(dir.path() / "p.lmf", fs::perms::owner_write, fs::perm_options::add);
  }
  FileLMFWriter ok(win("q.lmf"), u"", true);
  ASSERT_TRUE(ok.open(u"a"));
  EXPECT_TRUE(ok.close());
  EXPECT_TRUE(ok.close());
  EXPECT_TRUE(fs::exists(dir.path() / "q.lmf"));
  FileLMFWriter none(u"", u"", true);
  EXPECT_FALSE(none.close());
}

TEST_F(Zip, NamesWithoutTheUtf8FlagAreCodePage437UnlessAUnixHostWroteUtf8) {
  struct Case {
    const char* stored;
    unsigned madeBy;
    const char16_t* listed;
  };
  // 0x84 is "ä" in code page 437; "ü" in UTF-8 is C3 BC, "├╝" in code page 437.
  for (const Case& c : {Case{"\x84pfel.txt", 20, u"äpfel.txt"}, Case{"\x84pfel.txt", 0x031E, u"äpfel.txt"},
                        Case{"M\xC3\xBCller.txt", 0x031E, u"Müller.txt"}, Case{"M\xC3\xBCller.txt", 20, u"M├╝ller.txt"},
                        Case{"M\xC3\xBCller.txt", 0x0B1E, u"M├╝ller.txt"}}) {
    SCOPED_TRACE(c.stored);
    dir.put("cp.zip", storedZip(c.stored, "data", 4, c.madeBy));
    FileLMFReader r(win("cp.zip"), u"");
    std::vector<std::u16string> names;
    r.entryNames(names);
    ASSERT_EQ(names, std::vector<std::u16string>{c.listed});
    ASSERT_TRUE(r.open(names[0].c_str()));
    char got[8] = {};
    EXPECT_EQ(r.read(got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), "data");
  }
  if (!haveTool("zip")) GTEST_SKIP() << "zip missing";
  dir.put("Müller.txt", "data");
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && zip -q m.zip Müller.txt").c_str()), 0);
  ZipArchive z(win("m.zip"), nullptr);
  ASSERT_TRUE(z.first_file());
  EXPECT_STREQ(z.entryName(), "Müller.txt");
}

TEST_F(Zip, AnEntryCountIsWhatCanBeWalked) {
  {
    ZipArchiveWriter w(win("c.zip"), true, nullptr);
    for (const char* name : {"a", "b", "c"}) {
      w.begin_write_file(name, nullptr);
      w.write_file(name, 1);
    }
  }
  // The end record claims five entries on the disk and in all; the directory holds three.
  std::string zip = dir.get("c.zip");
  const std::size_t end = zip.size() - 22;
  ASSERT_EQ(zip.substr(end, 4), "PK\x05\x06");
  zip[end + 8] = zip[end + 10] = 5;
  dir.put("c.zip", zip);
  ZipArchive z(win("c.zip"), nullptr);
  int walked = 0;
  for (bool more = z.first_file(); more; more = z.next_file()) ++walked;
  EXPECT_EQ(walked, 3);
  EXPECT_EQ(z.entryCount(), 3u);
}

TEST_F(Zip, ALocalHeaderThatDisagreesIsRefused) {
  const std::string good = storedZip("t.txt", "abcd", 4);
  struct Case {
    const char* what;
    std::size_t at;
    char value;
  };
  // Local header: name at 30, uncompressed size at 22, compressed size at 18, method at 8.
  for (const Case& c : {Case{"name", 30, 'u'}, Case{"size", 22, 5}, Case{"compressed size", 18, 3}, Case{"method", 8, 8}}) {
    std::string bad = good;
    bad[c.at] = c.value;
    dir.put("bad.zip", bad);
    ZipArchive z(win("bad.zip"), nullptr);
    ASSERT_TRUE(z.locate_file("t.txt")) << c.what;
    EXPECT_FALSE(z.open_file()) << c.what;
    std::u16string text;
    EXPECT_FALSE(z.read_text("t.txt", text)) << c.what;
    ASSERT_TRUE(z.locate_file("t.txt")) << c.what;
    EXPECT_FALSE(z.extract_file(win("out.bin"))) << c.what;
    EXPECT_FALSE(fs::exists(dir.path() / "out.bin")) << c.what;
  }
  dir.put("good.zip", good);
  ZipArchive z(win("good.zip"), nullptr);
  std::u16string text;
  EXPECT_TRUE(z.read_text("t.txt", text));
  EXPECT_EQ(text, u"\u6261\u6463");
}

// An entry whose data holds more than the directory's size: the reader hands out no byte past
// that size and the entry is damaged.
TEST_F(Zip, DataPastTheEntrysSizeIsNeverHandedOut) {
  dir.put("long.zip", storedZip("t.txt", "abcdefgh", 4));
  ZipArchive z(win("long.zip"), nullptr);
  ASSERT_TRUE(z.locate_file("t.txt"));
  std::vector<std::uint8_t> buffer(64);
  EXPECT_LE(z.read_file(buffer.data(), buffer.size()), z.entrySize());
  ASSERT_TRUE(z.locate_file("t.txt"));
  EXPECT_FALSE(z.extract_file(win("out.bin")));
  EXPECT_FALSE(fs::exists(dir.path() / "out.bin"));
}

// Deflated entries of other programs whose last bytes come out of zlib after their raw data is
// all read, and stored ones, at sizes that are no multiple of any piece.
TEST_F(Zip, EntriesOfOtherProgramsReadWholeByEveryRoad) {
  if (!haveTool("zip") || !haveTool("python3")) GTEST_SKIP() << "zip or python3 missing";
  std::string text;
  while (text.size() < 1048583) text += "a line of repeated text, ";
  struct Entry {
    const char* name;
    std::string data;
  };
  const std::vector<Entry> entries{{"zeros49159", std::string(49159, '\0')},  {"text49159", text.substr(0, 49159)},
                                   {"zeros1048583", std::string(1048583, '\0')}, {"text1048583", text.substr(0, 1048583)},
                                   {"mixed1000", bytesOf(1000, 16)},             {"one", "x"}};
  for (const Entry& e : entries) dir.put(e.name, e.data);
  const std::string py =
      "import sys, zipfile\n"
      "names = sys.argv[1:]\n"
      "for level in (1, 6, 9):\n"
      "    with zipfile.ZipFile('py%d.zip' % level, 'w', zipfile.ZIP_DEFLATED, compresslevel=level) as z:\n"
      "        for n in names: z.write(n)\n"
      "    with zipfile.ZipFile('py%d64.zip' % level, 'w', zipfile.ZIP_DEFLATED, compresslevel=level) as z:\n"
      "        for n in names:\n"
      "            with open(n, 'rb') as f, z.open(n, 'w', force_zip64=True) as out: out.write(f.read())\n";
  dir.put("make.py", py);
  std::string names;
  for (const Entry& e : entries) names += std::string(" ") + e.name;
  const std::string in = "cd '" + dir.path().string() + "' && ";
  ASSERT_EQ(std::system((in + "python3 make.py" + names).c_str()), 0);
  ASSERT_EQ(std::system((in + "zip -q -0 zip0.zip" + names + " && zip -q -1 zip1.zip" + names + " && zip -q -9 zip9.zip" + names +
                         " && zip -q -fz zipfz.zip" + names)
                            .c_str()),
            0);
  for (const char* archive : {"py1.zip", "py6.zip", "py9.zip", "py164.zip", "py664.zip", "py964.zip", "zip0.zip", "zip1.zip",
                              "zip9.zip", "zipfz.zip"}) {
    SCOPED_TRACE(archive);
    ZipArchive z(win(archive), nullptr);
    for (const Entry& e : entries) expectEveryRoadReads(z, e.name, e.data, dir);
  }
}

// A wrong password that passes the one-byte check of the traditional cipher (about one in 256),
// or AES data spoilt past the password check, is refused at the open: no byte is handed out.
TEST_F(Zip, AWrongPasswordGivesNoData) {
  if (!haveTool("zip")) GTEST_SKIP() << "zip missing";
  const std::string data = bytesOf(30000, 17);
  dir.put("a.bin", data);
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && zip -q -P PW deflated.zip a.bin && zip -q -0 -P PW stored.zip a.bin").c_str()), 0);
  for (const char* archive : {"deflated.zip", "stored.zip"}) {
    SCOPED_TRACE(archive);
    ZipArchive z(win(archive), nullptr);
    ASSERT_TRUE(z.locate_file("a.bin"));
    // Among 2,000 wrong passwords some pass the check byte.
    int opened = 0;
    for (int i = 0; i < 2000; ++i) opened += z.open_file(("wrong" + std::to_string(i)).c_str());
    EXPECT_EQ(opened, 0);
    std::string got(100, '\0');
    EXPECT_EQ(z.read_file(got.data(), got.size()), 0u);
    ASSERT_TRUE(z.open_file("PW"));
    EXPECT_EQ(z.read_file(got.data(), got.size()), got.size());
    EXPECT_EQ(got, data.substr(0, got.size()));
  }
  {
    ZipArchiveWriter w(win("aes.zip"), true, "PW");
    w.begin_write_file("a.bin", nullptr);
    w.write_file(data.data(), data.size());
  }
  // The salt (16 bytes) and the password check (2) follow the local header (30 + name + extra).
  std::string zip = dir.get("aes.zip");
  const std::size_t start = 30 + 5 + static_cast<unsigned char>(zip[28]) + 256 * static_cast<unsigned char>(zip[29]) + 18;
  zip[start + 100] = static_cast<char>(zip[start + 100] ^ 1);
  dir.put("aes.zip", zip);
  ZipArchive z(win("aes.zip"), "PW");
  ASSERT_TRUE(z.locate_file("a.bin"));
  EXPECT_FALSE(z.open_file());
  std::string got(100, '\0');
  EXPECT_EQ(z.read_file(got.data(), got.size()), 0u);
  dir.put("out.bin", "kept");
  ASSERT_TRUE(z.locate_file("a.bin"));
  EXPECT_FALSE(z.extract_file(win("out.bin")));
  EXPECT_EQ(dir.get("out.bin"), "kept");
}

// Names are found through the index: the first of equal names, and the walk goes on from the
// entry found.
TEST_F(Zip, LocateFindsTheFirstOfEqualNamesAndTheWalkGoesOn) {
  {
    ZipArchiveWriter w(win("d.zip"), true, nullptr);
    for (const char* name : {"a", "B", "c"}) w.write_text(name, u"first", false);
  }
  {
    ZipArchiveWriter w(win("d.zip"), false, nullptr);
    w.write_text("b", u"later", false);
  }
  ZipArchive z(win("d.zip"), nullptr);
  ASSERT_EQ(z.entryCount(), 4u);
  std::u16string text;
  ASSERT_TRUE(z.read_text("b", text));
  EXPECT_EQ(text, u"first");
  ASSERT_TRUE(z.locate_file("b"));
  EXPECT_STREQ(z.entryName(), "B");
  ASSERT_TRUE(z.next_file());
  EXPECT_STREQ(z.entryName(), "c");
  ASSERT_TRUE(z.next_file());
  EXPECT_STREQ(z.entryName(), "b");
  EXPECT_FALSE(z.next_file());
  EXPECT_FALSE(z.locate_file("d"));
}

// Data before the archive (a program that extracts it): its offsets count from the archive's
// start, found from the end record.
TEST_F(Zip, ArchivesWithDataBeforeThemAreRead) {
  const std::string data = bytesOf(70001, 18);
  {
    ZipArchiveWriter w(win("own.zip"), true, nullptr);
    w.begin_write_file("a.bin", nullptr);
    w.write_file(data.data(), data.size());
    w.write_text("b.txt", u"text", false);
  }
  std::vector<std::string> archives{"own.zip"};
  if (haveTool("zip")) {
    dir.put("a.bin", data);
    ASSERT_EQ(
        std::system(
            ("cd '" + dir.path().string() + "' && zip -q zip.zip a.bin && zip -q -fz fz.zip a.bin").c_str()),
        0);
    archives.push_back("zip.zip");
    archives.push_back("fz.zip");  // a zip64 end record, its offset not counting the lead
  }
  const std::string lead = "#!/bin/sh\necho a program that extracts what follows\nexit 0\n" + std::string(5000, '\x01');
  for (const std::string& archive : archives) {
    SCOPED_TRACE(archive);
    dir.put("sfx.bin", lead + dir.get(archive));
    {
      ZipArchive z(win("sfx.bin"), nullptr);
      expectEveryRoadReads(z, "a.bin", data, dir);
    }
    // An AES entry added behind the lead: its local header is marked where it lies.
    {
      ZipArchiveWriter w(win("sfx.bin"), false, "PW");
      w.begin_write_file("c.bin", nullptr);
      w.write_file(data.data(), data.size());
      ASSERT_TRUE(w.close());
    }
    ZipArchive z(win("sfx.bin"), "PW");
    EXPECT_EQ(dir.get("sfx.bin").substr(0, lead.size()), lead);
    if (haveTool("7z")) expectSoundToOtherTools(dir.host("sfx.bin"), "PW");
    expectEveryRoadReads(z, "a.bin", data, dir);
    expectEveryRoadReads(z, "c.bin", data, dir);
  }
  // A directory that claims more than the bytes before its end record: refused at the open.
  std::string zip = dir.get("own.zip");
  const std::size_t end = zip.size() - 22;
  ASSERT_EQ(zip.substr(end, 4), "PK\x05\x06");
  zip[end + 16] = static_cast<char>(zip[end + 16] + 100);
  dir.put("bad.zip", zip);
  ZipArchive bad(win("bad.zip"), nullptr);
  EXPECT_FALSE(bad.isOpen());
  EXPECT_EQ(bad.entryCount(), 0u);
  EXPECT_FALSE(bad.locate_file("a.bin"));
}

// The name of the i-th entry of the archives of many entries.
std::string manyName(std::size_t i) {
  char n[16];
  std::snprintf(n, sizeof n, "e%05zu", i);
  return n;
}

// An archive of n empty stored entries (manyName) with only the 32-bit end record, its count
// 0xFFFF from 65,535 entries on, as the zip library writes it.
std::string archiveOfEmptyEntries(std::size_t n) {
  auto put = [](char* at, std::uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) at[b] = static_cast<char>(v >> (8 * b) & 0xFF);
  };
  // Version 2.0, no flag, stored, a DOS date, no checksum or size, a name of 6 bytes.
  char local[36] = {'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 0, 0, 0x21, 0};
  char central[52] = {'P', 'K', 1, 2, 20, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0x21, 0};
  put(local + 26, 6, 2), put(central + 28, 6, 2);
  std::string locals, centrals;
  locals.reserve(n * sizeof local), centrals.reserve(n * sizeof central);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string name = manyName(i);
    std::memcpy(local + 30, name.data(), 6), std::memcpy(central + 46, name.data(), 6);
    put(central + 42, static_cast<std::uint32_t>(locals.size()), 4);
    locals.append(local, sizeof local), centrals.append(central, sizeof central);
  }
  char end[22] = {'P', 'K', 5, 6};
  const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(n, 0xFFFF));
  put(end + 8, count, 2), put(end + 10, count, 2);
  put(end + 12, static_cast<std::uint32_t>(centrals.size()), 4), put(end + 16, static_cast<std::uint32_t>(locals.size()), 4);
  return locals + centrals + std::string(end, sizeof end);
}

// More than 65,535 entries: the end record cannot hold the count, a zip64 end record and its
// locator must. Entries added by the writer to an archive of 65,535 (the end record's count
// 0xFFFF) and to one of Python's zipfile of 70,000 (which has a zip64 end record).
TEST_F(Zip, ArchivesOfMoreThan65535EntriesGetAZip64EndRecord) {
  if (!haveTool("python3") || !haveTool("unzip") || !haveTool("7z"))
    GTEST_SKIP() << "python3, unzip or 7z missing";
  dir.put("make.py",
          "import sys, zipfile\n"
          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
          "    for i in range(int(sys.argv[2])): z.writestr(zipfile.ZipInfo('e%05d' % i), b'')\n");
  FILE* python =
      popen(("python3 '" + dir.host("make.py") + "' '" + dir.host("py.zip") + "' 70000").c_str(), "r");
  ASSERT_NE(python, nullptr);
  dir.put("own.zip", archiveOfEmptyEntries(65535));
  struct Case {
    const char* archive;
    std::size_t before, added;
  };
  for (const Case& c : {Case{"own.zip", 65535, 1}, Case{"py.zip", 70000, 2}}) {
    SCOPED_TRACE(c.archive);
    if (c.before == 70000) {
      ASSERT_EQ(pclose(python), 0);
    }
    {
      ZipArchiveWriter w(win(c.archive), false, nullptr);
      for (std::size_t i = c.before; i < c.before + c.added; ++i)
        w.write_text(manyName(i).c_str(), u"added", false);
      ASSERT_TRUE(w.close());
    }
    const std::size_t count = c.before + c.added;
    expectSoundToOtherTools(dir.host(c.archive));
    std::ifstream file(dir.host(c.archive), std::ios::binary);
    std::string last(42, '\0');
    file.seekg(-42, std::ios::end);
    file.read(last.data(), 42);
    EXPECT_EQ(last.substr(0, 4), "PK\x06\x07");
    EXPECT_EQ(last.substr(20, 4), "PK\x05\x06");
    ZipArchive z(win(c.archive), nullptr);
    EXPECT_EQ(z.entryCount(), count);
    std::u16string text;
    EXPECT_TRUE(z.read_text(manyName(count - 1).c_str(), text));
    EXPECT_EQ(text, u"added");
  }
  // Behind data before it: the zip64 end record's offset does not count that data.
  {
    std::ofstream sfx(dir.host("sfx.exe"), std::ios::binary);
    sfx << "#!/bin/sh\nexit 0\n"
        << std::string(4083, '\x01') << std::ifstream(dir.host("py.zip"), std::ios::binary).rdbuf();
  }
  ZipArchive z(win("sfx.exe"), nullptr);
  EXPECT_EQ(z.entryCount(), 70002u);
  std::u16string text;
  EXPECT_TRUE(z.read_text(manyName(70001).c_str(), text));
  EXPECT_EQ(text, u"added");
  EXPECT_TRUE(z.locate_file(manyName(0).c_str()));
}

// The end record is found before a comment of any length up to 65,535 bytes, in an archive
// with and without a zip64 end record, also when entries are added.
TEST_F(Zip, ArchivesWithCommentsOfEveryLengthAreRead) {
  const std::string data = bytesOf(4093, 20);
  {
    ZipArchiveWriter w(win("own.zip"), true, nullptr);
    w.begin_write_file("a.bin", nullptr);
    w.write_file(data.data(), data.size());
    ASSERT_TRUE(w.close());
  }
  std::vector<std::string> archives{"own.zip"};
  if (haveTool("zip")) {
    dir.put("a.bin", data);
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && zip -q -fz fz.zip a.bin").c_str()), 0);
    archives.push_back("fz.zip");
  }
  const std::string words = "Zażółć gęślą jaźń, Ελληνικά, Кириллица, 漢字 ";
  for (const std::string& archive : archives) {
    const std::string bytes = dir.get(archive);
    ASSERT_EQ(bytes.substr(bytes.size() - 22, 4), "PK\x05\x06");
    for (std::size_t length : {65513u, 65514u, 65535u}) {
      SCOPED_TRACE(archive + " " + std::to_string(length));
      std::string comment;
      while (comment.size() < length) comment += words;
      comment.resize(length);
      std::string commented = bytes;
      commented[commented.size() - 2] = static_cast<char>(length & 0xFF);
      commented[commented.size() - 1] = static_cast<char>(length >> 8);
      dir.put("c.zip", commented + comment);
      {
        ZipArchive z(win("c.zip"), nullptr);
        EXPECT_EQ(z.entryCount(), 1u);
        expectEveryRoadReads(z, "a.bin", data, dir);
      }
      // An entry added: the comment is kept byte for byte, a zero byte in it too.
      if (length == 65535) comment[100] = '\0', dir.put("c.zip", commented + comment);
      {
        ZipArchiveWriter w(win("c.zip"), false, nullptr);
        w.write_text("b.txt", u"b", false);
        ASSERT_TRUE(w.close());
      }
      const std::string added = dir.get("c.zip");
      EXPECT_TRUE(added.substr(added.size() - length) == comment);
      EXPECT_EQ(added.substr(added.size() - length - 22, 4), "PK\x05\x06");
      ZipArchive z(win("c.zip"), nullptr);
      EXPECT_EQ(z.entryCount(), 2u);
      expectEveryRoadReads(z, "a.bin", data, dir);
      expectEveryRoadReads(z, "b.txt", std::string("b\0", 2), dir);
    }
  }
}

// Entries added to an archive with a zip64 end record, none and then two: the zip library
// writes its shorter end where the old one stood, and nothing of the old end stays after it.
TEST_F(Zip, AddingToAZip64ArchiveLeavesNothingOfItsOldEnd) {
  if (!haveTool("zip") || !haveTool("unzip") || !haveTool("7z")) GTEST_SKIP() << "zip, unzip or 7z missing";
  const std::string data = bytesOf(5000, 19);
  dir.put("a.bin", data);
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && zip -q -fz fz.zip a.bin").c_str()), 0);
  for (int added : {0, 2}) {
    SCOPED_TRACE(added);
    {
      ZipArchiveWriter w(win("fz.zip"), false, nullptr);
      for (int i = 0; i < added; ++i) w.write_text(("t" + std::to_string(i)).c_str(), u"t", false);
      ASSERT_TRUE(w.close());
    }
    expectSoundToOtherTools(dir.host("fz.zip"));
    ZipArchive z(win("fz.zip"), nullptr);
    EXPECT_EQ(z.entryCount(), 1u + static_cast<unsigned>(added));
    expectEveryRoadReads(z, "a.bin", data, dir);
  }
}

// One flipped bit in a stored and in a deflated entry: every road refuses the entry, the read
// that reaches its end included, and a copy of it writes no entry.
TEST_F(Zip, AnEntryWithAFlippedBitIsRefusedByEveryRoad) {
  if (!haveTool("zip")) GTEST_SKIP() << "zip missing";
  const std::string data = bytesOf(4093, 21), sound = bytesOf(1000, 22);
  dir.put("a.bin", data);
  dir.put("b.bin", sound);
  for (const char* level : {"-0", "-6"}) {
    SCOPED_TRACE(level);
    fs::remove(dir.path() / "z.zip");
    ASSERT_EQ(
        std::system(("cd '" + dir.path().string() + "' && zip -q " + level + " z.zip a.bin b.bin").c_str()),
        0);
    std::string zip = dir.get("z.zip");
    ASSERT_EQ(zip.substr(30, 5), "a.bin");
    const std::size_t at =
        30 + 5 + (static_cast<unsigned char>(zip[28]) | static_cast<unsigned char>(zip[29]) << 8);
    zip[at + 1000] = static_cast<char>(zip[at + 1000] ^ 0x10);
    dir.put("z.zip", zip);

    ZipArchive z(win("z.zip"), nullptr);
    ASSERT_TRUE(z.locate_file("a.bin"));
    std::string got;
    char piece[7];
    for (std::uint64_t n; (n = z.read_file(piece, sizeof piece)) != 0;)
      got.append(piece, static_cast<std::size_t>(n));
    EXPECT_LT(got.size(), data.size());
    ASSERT_TRUE(z.locate_file("a.bin"));
    std::string whole(data.size() + 10, '\0');
    EXPECT_EQ(z.read_file(whole.data(), whole.size()), 0u);
    ASSERT_TRUE(z.locate_file("a.bin"));
    EXPECT_EQ(z.read_file(whole.data(), data.size()), 0u);
    ASSERT_TRUE(z.locate_file("a.bin"));
    EXPECT_FALSE(z.extract_file(win("out.bin")));
    std::u16string text;
    EXPECT_FALSE(z.read_text("a.bin", text));

    FileLMFReader r(win("z.zip"), u"");
    ASSERT_TRUE(r.open(u"a.bin"));
    std::size_t total = 0;
    for (int n; (n = r.read(piece, sizeof piece)) > 0;) total += static_cast<std::size_t>(n);
    EXPECT_LT(total, data.size());
    ASSERT_TRUE(r.open(u"a.bin"));
    EXPECT_EQ(r.read(whole.data(), static_cast<std::uint32_t>(data.size())), 0);

    {
      ZipArchiveWriter w(win("copy.zip"), true, nullptr);
      EXPECT_FALSE(w.copy_file(z, "a.bin"));
      EXPECT_TRUE(w.copy_file(z, "b.bin"));
      EXPECT_TRUE(w.close());
    }
    ZipArchive copy(win("copy.zip"), nullptr);
    EXPECT_EQ(copy.entryCount(), 1u);
    EXPECT_FALSE(copy.locate_file("a.bin"));
    expectEveryRoadReads(copy, "b.bin", sound, dir);
  }
}

class ZipStreams : public Zip {};

TEST_F(ZipStreams, DeflateAndInflateFiles) {
  const std::string data = bytesOf(100000, 5);
  for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(16384), std::size_t(100000)}) {
    dir.put("in.bin", data.substr(0, size));
    ASSERT_EQ(deflateFile(win("in.bin"), win("z.bin"), 6), 0) << size;
    ASSERT_EQ(inflateFile(win("z.bin"), win("out.bin")), 0) << size;
    EXPECT_EQ(dir.get("out.bin"), data.substr(0, size)) << size;
  }
}

TEST_F(ZipStreams, InflateRefusesDamagedAndCutShortStreams) {
  dir.put("in.bin", bytesOf(100000, 6));
  ASSERT_EQ(deflateFile(win("in.bin"), win("z.bin"), 9), 0);
  const std::string z = dir.get("z.bin");
  dir.put("cut.bin", z.substr(0, z.size() / 2));
  dir.put("text.bin", "not a zlib stream at all");
  // The destination keeps its old bytes and no temporary file is left.
  for (const char* source : {"cut.bin", "text.bin"}) {
    dir.put("out.bin", "old destination");
    EXPECT_EQ(inflateFile(win(source), win("out.bin")), Z_DATA_ERROR) << source;
    EXPECT_EQ(dir.get("out.bin"), "old destination") << source;
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"cut.bin", "in.bin", "out.bin", "text.bin", "z.bin"}));
  EXPECT_EQ(inflateFile(win("missing.bin"), win("out.bin")), -1);
  EXPECT_EQ(deflateFile(win("missing.bin"), win("out.bin"), 6), -1);
  EXPECT_EQ(inflateFile(win("z.bin"), win("no/such/out.bin")), -1);
  EXPECT_EQ(deflateFile(win("in.bin"), win("out.bin"), 42), Z_STREAM_ERROR);
}

TEST_F(ZipStreams, InflateBetweenHandles) {
  const std::string data = bytesOf(400000, 7);
  dir.put("in.bin", data);
  ASSERT_EQ(deflateFile(win("in.bin"), win("z.bin"), 1), 0);
  const int source = mxfOpen(win("z.bin").c_str(), MXF_READ);
  const int destination = mxfOpen(win("out.bin").c_str(), MXF_WRITE | MXF_CREATEALWAYS);
  ASSERT_GE(source, 0);
  ASSERT_GE(destination, 0);
  EXPECT_EQ(inflateHandles(destination, source), 0);
  mxfClose(source);
  mxfClose(destination);
  EXPECT_EQ(dir.get("out.bin"), data);
}

}  // namespace
