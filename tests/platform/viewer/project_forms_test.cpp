// Project files as other zip programs write them: read by the simulated viewer as unzip reads
// them, or refused with the entry and the reason named.
#include <cstdlib>
#include <iterator>

#include "platform/viewer/viewer_fixture.h"
#include "support/xlsx_package.h"

namespace {

using FormBegin = BOOL(WINAPI*)(INT, const WCHAR*);
using FormRead = LONGLONG(WINAPI*)(INT, void*, LONGLONG);
using FormWrite = INT(WINAPI*)(INT, const void*, LONGLONG);
using FormSize = INT(WINAPI*)(INT);
using FormRegister = void(WINAPI*)(INT, void*);

std::string formNotes() {
  std::string s;
  for (unsigned i = 0; i < 200000; ++i) s += static_cast<char>('a' + (i * 7919u >> 5) % 26);
  return s;
}

void WINAPI saveFormNotes() {
  const std::string n = formNotes();
  if (ViewerTest::fn<FormBegin>("begin_write_lmf_v2")(7, u"Notes.xml"))
    ViewerTest::fn<FormWrite>("write_lmf_v2")(7, n.data(), static_cast<LONGLONG>(n.size()));
}

class ProjectForms : public ViewerTest {
 protected:
  // A project of two objects whose plug-in 7 keeps Notes.xml.
  std::string saved() {
    openObjects("{\"id\": 2, \"entity\": \"IfcWall\"}, {\"id\": 3, \"entity\": \"IfcSlab\"}");
    fn<FormRegister>("on_save_lmf")(7, reinterpret_cast<void*>(saveFormNotes));
    const std::string p = path("plain.lmf");
    lumora::viewer().saveProject(p);
    lumora::viewer().reset();
    return p;
  }
  void expectOpensWhole(const std::string& p) {
    lumora::viewer().reset();
    lumora::viewer().openProject(p);
    EXPECT_EQ(lumora::viewer().model().objects.size(), 2u);
    ASSERT_TRUE(fn<FormBegin>("begin_read_lmf_v2")(7, u"Notes.xml"));
    const std::string want = formNotes();
    ASSERT_EQ(fn<FormSize>("get_lmf_size")(7), static_cast<INT>(want.size()));
    std::string got(want.size(), '\0');
    EXPECT_EQ(fn<FormRead>("read_lmf_v2")(7, got.data(), static_cast<LONGLONG>(got.size())),
              static_cast<LONGLONG>(want.size()));
    EXPECT_EQ(got, want);
  }
  void expectRefused(const std::string& p, const std::string& message) {
    lumora::viewer().reset();
    openObjects("{\"id\": 9, \"entity\": \"IfcDoor\"}");
    try {
      lumora::viewer().openProject(p);
      ADD_FAILURE() << "no error";
    } catch (const lumora::Error& e) {
      EXPECT_EQ(std::string(e.what()), p + ": " + message);
    }
    EXPECT_EQ(lumora::viewer().model().objects.size(), 1u) << "the open model stays";
  }
};

// zip -fz, Python's zipfile with every size and offset in zip64 fields or only the offsets, and
// as many entries as the end record's 16-bit count holds: the project opens with its entries.
TEST_F(ProjectForms, ZipSixtyFourFieldsAndEntryCountsAreRead) {
  const std::string plain = saved();
  expectOpensWhole(plain);
  const struct {
    const char* name;
    bool (*make)(const std::string&, const std::string&);
  } cases[] = {
      {"zip -fz", [](const std::string& s, const std::string& d) { return testing_support::repackAsZip64(s, d); }},
      {"zip -fz stored", [](const std::string& s, const std::string& d) { return testing_support::repackAsZip64(s, d, true); }},
      {"zip64-all", [](const std::string& s, const std::string& d) { return testing_support::rewriteZipForm("zip64-all", s, d); }},
      {"zip64-offsets",
       [](const std::string& s, const std::string& d) { return testing_support::rewriteZipForm("zip64-offsets", s, d); }},
      {"entries-65535",
       [](const std::string& s, const std::string& d) { return testing_support::rewriteZipForm("entries-65535", s, d); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path("form.lmf");
    ASSERT_TRUE(c.make(plain, p)) << "the rewriting program failed";
    expectOpensWhole(p);
  }
}

// Entries compressed by a method the viewer does not take, and an entry whose sizes were
// damaged to 0: refused, naming the entry, the open model kept.
TEST_F(ProjectForms, OtherMethodsAndDamagedSizesAreRefusedByName) {
  const std::string plain = saved();
  for (const auto& [form, method] : {std::pair<const char*, const char*>{"bzip2", "BZip2 (zip method 12)"},
                                     {"lzma", "LZMA (zip method 14)"}}) {
    SCOPED_TRACE(form);
    const std::string p = path(std::string(form) + ".lmf");
    ASSERT_TRUE(testing_support::rewriteZipForm(form, plain, p)) << "python3 failed";
    expectRefused(p, std::string("entry lumora/project.json is compressed with ") + method +
                         ", which this viewer does not take (only Store and Deflate)");
  }
  // Deflate64, as 7-Zip writes it.
  const std::string parts = path("parts"), deflate64 = path("deflate64.lmf");
  if (std::system(("unzip -q '" + plain + "' -d '" + parts + "' && cd '" + parts +
                   "' && 7z a -bd -tzip -mm=Deflate64 '" + deflate64 + "' lumora plugins >/dev/null 2>&1")
                      .c_str()) == 0)
    expectRefused(deflate64, "entry lumora/project.json is compressed with Deflate64 (zip method 9), which this viewer "
                             "does not take (only Store and Deflate)");
  else
    ADD_FAILURE() << "7z failed";

  // The uncompressed size of Notes.xml set to 0, in its local header and its directory record.
  auto bytes = testing_support::readFileBytes(plain);
  std::size_t patched = 0;
  for (std::size_t at = 0; at + 46 < bytes.size(); ++at) {
    const std::uint32_t sig = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    const bool local = sig == 0x04034b50, central = sig == 0x02014b50;
    if (!local && !central) continue;
    const std::size_t nameAt = at + (local ? 30 : 46), nameSize = bytes[at + (local ? 26 : 28)] | bytes[at + (local ? 27 : 29)] << 8;
    const std::string entry(bytes.begin() + static_cast<long>(nameAt), bytes.begin() + static_cast<long>(nameAt + nameSize));
    if (entry.size() < 10 || entry.compare(entry.size() - 9, 9, "Notes.xml") != 0) continue;
    for (std::size_t i = 4; i < 8; ++i) bytes[at + (local ? 18 : 20) + i] = 0;  // the uncompressed size
    ++patched;
  }
  ASSERT_EQ(patched, 2u);
  const std::string zero = path("zero.lmf");
  testing_support::writeFileBytes(zero, bytes);
  lumora::viewer().reset();
  openObjects("{\"id\": 9, \"entity\": \"IfcDoor\"}");
  try {
    lumora::viewer().openProject(zero);
    ADD_FAILURE() << "no error";
  } catch (const lumora::Error& e) {
    EXPECT_NE(std::string(e.what()).find(": damaged entry plugins/"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("/Notes.xml"), std::string::npos) << e.what();
  }
  EXPECT_EQ(lumora::viewer().model().objects.size(), 1u);
}

}  // namespace
