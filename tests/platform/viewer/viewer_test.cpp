/*
 * Checks the simulated viewer through the functions a plug-in finds by name in the executable,
 * each test starting from the fresh viewer and private profile that the ViewerTest fixture sets
 * up. Plug-ins are played by plain callbacks and ids such as 1, 3 or 7: they register events,
 * write project entries while saveProject runs, and read them back after openProject. The helpers
 * objects and objectWithProperties write model JSON, and openObjects wraps that JSON into a file.
 * Several tests edit saved project archives byte by byte to see how the reader takes names, flags
 * and comments. Others feed malformed model files and check that each error names the file and
 * line.
 */
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "lumora_exports.h"
#include "lumora_records.h"
#include "platform/viewer/viewer_fixture.h"

namespace {

using lumora::ObjectId;
using lumora::viewer;

using IdList = INT(WINAPI*)(INT, ULONGLONG*, INT);
using Props = INT(WINAPI*)(INT, ULONGLONG, INT, lumora::PropertySetData*, INT);
using Infos = void(WINAPI*)(INT, const ULONGLONG*, lumora::ObjectInfo*, INT);
using GetText = const WCHAR*(WINAPI*)(INT, const char*);
using Register = void(WINAPI*)(INT, void*);
using BeginEntry = BOOL(WINAPI*)(INT, const WCHAR*);
using ReadEntry = LONGLONG(WINAPI*)(INT, void*, LONGLONG);
using WriteEntry = INT(WINAPI*)(INT, const void*, LONGLONG);
using Size = INT(WINAPI*)(INT);

// Comma-separated JSON for n walls with consecutive ids from firstId and the names W0, W1 and so
// on: objects(2) gives ids 2 and 3. The default starts at 2 because the model reader refuses ids 0
// and 1 as the viewer's.
std::string objects(int n, int firstId = 2) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(firstId + i) + ", \"entity\": \"IfcWall\", \"name\": \"W" +
         std::to_string(i) + "\"}";
  return s;
}

// Object 2 with a single set S of n integer properties P0 to P(n-1), each valued by its index.
std::string objectWithProperties(int n) {
  std::string props;
  for (int i = 0; i < n; ++i)
    props += (i ? "," : "") + std::string("{\"name\": \"P") + std::to_string(i) + "\", \"type\": \"integer\", \"value\": " +
             std::to_string(i) + "}";
  return "{\"id\": 2, \"entity\": \"IfcWall\", \"propertySets\": [{\"name\": \"S\", \"properties\": [" + props + "]}]}";
}

// --- the exported names ---

TEST_F(ViewerTest, EveryViewerFunctionIsFoundByNameAndOnlyThose) {
  Dl_info info{};
  // dladdr finds the shared object that defines viewerFunctionNames. RTLD_NOLOAD then answers a
  // handle only because that object is already loaded, without loading it again.
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&lumora::viewerFunctionNames), &info));
  void* lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  HMODULE exe = GetModuleHandleW(nullptr);
  // The list's length is fixed at 101, so adding or removing a viewer function means changing this
  // number.
  ASSERT_EQ(lumora::viewerFunctionNames().size(), 101u);
  for (const auto& name : lumora::viewerFunctionNames()) {
    FARPROC p = GetProcAddress(exe, name.c_str());
    ASSERT_NE(p, nullptr) << name;
    // "select" is the hosting program's own (it forwards to the library); every other name is the
    // library's definition, not some other library's function of that name.
    if (name != "select") {
      // Compares addresses, so a same-named function from another library in the process fails
      // here.
      EXPECT_EQ(reinterpret_cast<void*>(p), dlsym(lib, name.c_str())) << name;
    }
  }
  dlclose(lib);
  // Names that must not resolve at all: a plug-in looking them up has to get null.
  for (const char* other : {"set_color", "get_properties3", "get_project_and_coordinate_center", "get_lmf_size_v2",
                            "send_plugin_massage", "lm_zip_add", "get_object_materials2"})
    EXPECT_EQ(GetProcAddress(exe, other), nullptr) << other;
}

TEST_F(ViewerTest, SelectFoundByNameIsTheViewers) {
  openObjects(objects(3));
  auto select = fn<void(WINAPI*)(INT, ULONGLONG, BYTE)>("select");
  // Selecting one id replaces the selection. kWholeModelId with 1 selects all three objects, and
  // with 0 it empties the selection.
  select(1, 3, 1);
  EXPECT_EQ(viewer().selected(), (std::vector<ObjectId>{3}));
  select(1, lumora::kWholeModelId, 1);
  EXPECT_EQ(viewer().selected().size(), 3u);
  select(1, lumora::kWholeModelId, 0);
  EXPECT_TRUE(viewer().selected().empty());
}

// --- lists ---

TEST_F(ViewerTest, ListsAnswerTheCountWithoutABufferAndFillAtMostTheCapacity) {
  openObjects(objects(5));
  auto all = fn<IdList>("get_all_objects");
  // Without a buffer the count comes back whatever the capacity. With a buffer, a capacity of 0 or
  // less answers 0; otherwise the answer is the smaller of capacity and count. Example: capacity 3
  // writes ids 2, 3 and 4 and answers 3, while capacity 9 writes all 5 ids and answers 5.
  struct Case {
    bool buffer;
    INT capacity;
    INT answer;
  } cases[] = {{false, 0, 5}, {false, 3, 5}, {true, 0, 0}, {true, -1, 0}, {true, 3, 3}, {true, 5, 5}, {true, 9, 5}};
  for (const auto& c : cases) {
    // Each slot starts as 77 so that slots the call must not touch can be told apart from written
    // ones.
    std::vector<ULONGLONG> ids(10, 77);
    INT n = all(1, c.buffer ? ids.data() : nullptr, c.capacity);
    EXPECT_EQ(n, c.answer) << c.buffer << " " << c.capacity;
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(ids[i], c.buffer && i < c.answer ? ULONGLONG(2 + i) : 77u) << "record " << i << " of capacity " << c.capacity;
  }
}

TEST_F(ViewerTest, PropertiesFillTheBufferFirstAndTellTheCountAfter) {
  openObjects(objectWithProperties(1499));  // with the object's two sets' headers and its 4 own: 1505
  auto props = fn<Props>("get_object_properties");
  std::vector<lumora::PropertySetData> buf(1000);
  // With a buffer smaller than the list, the answer is the number written, 1000, not the total;
  // only the call without a buffer tells 1505.
  ASSERT_EQ(props(1, 2, 0, buf.data(), 1000), 1000);
  INT total = props(1, 2, 0, nullptr, 0);
  ASSERT_EQ(total, 1 + 4 + 1 + 1499);
  buf.resize(total);
  ASSERT_EQ(props(1, 2, 0, buf.data(), total), total);
  // Layout traced from the count: buf[0] is the viewer's own set header, buf[1] to buf[4] are its
  // four properties, buf[5] is the header of S, buf[6] is P0 and the last record is P1498.
  EXPECT_EQ(buf[0].kind, 1);
  EXPECT_EQ(std::u16string(buf[0].name), u" Element Specific");
  EXPECT_EQ(buf[5].kind, 1);
  EXPECT_EQ(std::u16string(buf[5].name), u"S");
  EXPECT_EQ(buf[6].kind, 0);
  EXPECT_EQ(buf[6].valueType, 2);
  EXPECT_EQ(buf.back().number, 1498.0);
  EXPECT_EQ(props(1, 999, 0, nullptr, 0), 0) << "an object the model lacks has no properties";
}

TEST_F(ViewerTest, TextsStayValidUntilTheNextModelLoad) {
  openObjects("{\"id\": 2, \"entity\": \"IfcWall\", \"name\": \"Old name\", \"propertySets\": [{\"name\": \"S\", "
              "\"properties\": [{\"name\": \"T\", \"type\": \"text\", \"value\": \"first\"}]}]}");
  auto props = fn<Props>("get_object_properties");
  auto infos = fn<Infos>("get_object_info");
  std::vector<lumora::PropertySetData> buf(10);
  INT n = props(1, 2, 0, buf.data(), 10);
  // 7 records: the viewer's header and its four properties, then the header of S, then property T
  // at index 6.
  ASSERT_EQ(n, 7);
  // Pointers kept from three calls: a property text, an object name and the session language.
  const WCHAR* first = buf[6].text;
  ULONGLONG id = 2;
  lumora::ObjectInfo info{};
  infos(1, &id, &info, 1);
  const WCHAR* name = info.name;
  const WCHAR* language = fn<const WCHAR*(WINAPI*)(INT)>("get_language")(1);
  // The property changes; the text handed out before is still what it was.
  lumora::PropertyTarget t{2, u"S", u"T"};
  // Type 0 with a text, the same form the test plug-in's setProperty uses for text values.
  lumora::PropertyValue v{u"T", 0, 0, u"second", 0, nullptr};
  fn<void(WINAPI*)(INT, const lumora::PropertyTarget*, const lumora::PropertyValue*)>("add_or_change_object_property")(1, &t, &v);
  props(1, 2, 0, buf.data(), 10);
  EXPECT_EQ(std::u16string(buf[6].text), u"second");
  // The old pointer still reads "first", so the changed value got a new text rather than
  // overwriting the one handed out.
  EXPECT_EQ(std::u16string(first), u"first");
  EXPECT_EQ(std::u16string(name), u"Old name");
  // Session texts outlive a model load.
  openObjects(objects(1));
  EXPECT_EQ(std::u16string(language), u"en");
}

TEST_F(ViewerTest, ObjectRecordsCarryTheModelsTexts) {
  viewer().openModel(CARBONET_SOURCE_DIR "/samples/house.model.json");
  ULONGLONG ids[3] = {11, 2, 12345};
  lumora::ObjectInfo2 infos[3];
  // 0xAB in every byte makes any field the viewer leaves untouched stand out; the unknown id's
  // null name and kind 0 show that its record is cleared.
  std::memset(infos, 0xAB, sizeof infos);
  fn<void(WINAPI*)(INT, const ULONGLONG*, lumora::ObjectInfo2*, INT)>("get_object_info2")(1, ids, infos, 3);
  EXPECT_EQ(infos[0].kind, 0);
  EXPECT_EQ(std::u16string(infos[0].name), u"Wall south");
  EXPECT_STREQ(infos[0].entity, "IfcWall");
  EXPECT_EQ(std::u16string(infos[0].linkId), u"2O2Fr$t4X7Zf8NOew3FLOH");
  EXPECT_EQ(infos[1].kind, 1) << "the file object";
  EXPECT_EQ(infos[2].name, nullptr) << "an unknown id gives an empty record";
  EXPECT_EQ(infos[2].kind, 0);

  std::vector<lumora::Material3> mats(8);
  // Room for 8, but object 11 has 4 materials, so the answer is 4.
  INT n = fn<INT(WINAPI*)(INT, ULONGLONG, lumora::Material3*, INT)>("get_object_materials3")(1, 11, mats.data(), 8);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(std::u16string(mats[1].name), u"Clay brick");
  EXPECT_DOUBLE_EQ(mats[1].thickness, 0.25);

  // A reference's parents lead to its classification.
  std::vector<lumora::ClassificationReference> refs(4);
  // Object 30 has two classification references; the steps below go from reference to parent
  // reference to classification.
  n = fn<INT(WINAPI*)(INT, ULONGLONG, lumora::ClassificationReference*, INT)>("get_object_classification_references")(
      1, 30, refs.data(), 4);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::u16string(refs[0].identification), u"EF_25_30");
  auto refData = fn<BOOL(WINAPI*)(INT, INT, lumora::ClassificationReference*)>("get_classification_reference_data");
  auto clsData = fn<BOOL(WINAPI*)(INT, INT, lumora::Classification*)>("get_classification_data");
  lumora::ClassificationReference parent{};
  ASSERT_TRUE(refData(1, static_cast<INT>(refs[0].parent), &parent));
  EXPECT_EQ(std::u16string(parent.name), u"Walls and barriers");
  lumora::Classification cls{};
  // The parent's parent is not a reference, so refData answers FALSE. The next line reads
  // parent.parent again, so this refused call is expected to leave parent unchanged; the same id
  // is a classification for get_classification_data.
  EXPECT_FALSE(refData(1, static_cast<INT>(parent.parent), &parent));
  ASSERT_TRUE(clsData(1, static_cast<INT>(parent.parent), &cls));
  EXPECT_EQ(std::u16string(cls.name), u"Uniclass");
  EXPECT_EQ(std::u16string(cls.edition), u"2015");

  auto volume = fn<double(WINAPI*)(INT, ULONGLONG)>("get_volume");
  auto geometry = fn<BOOL(WINAPI*)(INT, ULONGLONG)>("first_geometry");
  EXPECT_TRUE(geometry(1, 11));
  EXPECT_DOUBLE_EQ(volume(1, 11), 9.208);
  EXPECT_FALSE(geometry(1, 25)) << "an opening has no geometry";
  // An unknown object's volume is 0.
  EXPECT_EQ(volume(1, 999), 0.0);
}

// --- project entries ---

namespace {
// Filled by the round-trip test and written by saveEntries as the entry big.bin.
std::string bigEntry;
// Plays plug-in 7's on_save_lmf callback. It writes a 9-byte UTF-8 text entry, an 8-byte binary
// entry in two writes, and bigEntry.
void WINAPI saveEntries() {
  auto begin = ViewerTest::fn<BeginEntry>("begin_write_lmf_v2");
  auto write = ViewerTest::fn<WriteEntry>("write_lmf_v2");
  std::string text = "<a>\xC5\xBE</a>";
  // The length argument keeps the embedded zero bytes, which a plain literal would stop at.
  std::string binary("\0\1\2\0xlsx", 8);
  if (begin(7, u"DataSheet.xml")) write(7, text.data(), static_cast<LONGLONG>(text.size()));
  if (begin(7, u"Carbonet.xlsx")) {
    write(7, binary.data(), 4);  // two writes make one entry
    write(7, binary.data() + 4, 4);
  }
  if (begin(7, u"big.bin")) write(7, bigEntry.data(), static_cast<LONGLONG>(bigEntry.size()));
}
}  // namespace

TEST_F(ViewerTest, ProjectEntriesRoundTripThroughTheProjectFile) {
  // 3 * 1024 * 1024 = 3145728 bytes whose values change with i, so a read that loses or shifts any
  // block no longer compares equal.
  for (unsigned i = 0; i < 3 * 1024 * 1024; ++i) bigEntry += static_cast<char>((i * 7919u) >> 3);
  openObjects(objects(2));
  auto beginWrite = fn<BeginEntry>("begin_write_lmf_v2");
  EXPECT_FALSE(beginWrite(7, u"x")) << "entries are written only while the project is saved";
  // Registers saveEntries for plug-in 7, so saveProject calls it and the entries are stored in
  // p.lmf under that plug-in.
  fn<Register>("on_save_lmf")(7, reinterpret_cast<void*>(saveEntries));
  viewer().saveProject(path("p.lmf"));
  // The reset before openProject means the entries can only come from the file, not from anything
  // the viewer still held.
  viewer().reset();
  viewer().openProject(path("p.lmf"));
  EXPECT_EQ(viewer().model().objects.size(), 2u);
  EXPECT_NE(winsim::utf16ToUtf8(viewer().loadedPath()).find("p.lmf"), std::string::npos);

  auto begin = fn<BeginEntry>("begin_read_lmf_v2");
  auto size = fn<Size>("get_lmf_size");
  auto read = fn<ReadEntry>("read_lmf_v2");
  struct Case {
    const char16_t* name;
    std::string bytes;
  } cases[] = {{u"DataSheet.xml", "<a>\xC5\xBE</a>"}, {u"Carbonet.xlsx", std::string("\0\1\2\0xlsx", 8)}, {u"big.bin", bigEntry}};
  for (const auto& c : cases) {
    ASSERT_TRUE(begin(7, c.name)) << winsim::utf16ToUtf8(c.name);
    ASSERT_EQ(size(7), static_cast<INT>(c.bytes.size()));
    // Five bytes larger than the entry and filled with 'x': the read must answer the entry's size,
    // not the buffer's.
    std::string got(c.bytes.size() + 5, 'x');
    EXPECT_EQ(read(7, got.data(), static_cast<LONGLONG>(got.size())), static_cast<LONGLONG>(c.bytes.size()));
    EXPECT_EQ(got.substr(0, c.bytes.size()), c.bytes);
    EXPECT_EQ(read(7, got.data(), 10), 0) << "the entry is read to its end";
  }
  EXPECT_FALSE(begin(7, u"exporter.xml"));
  EXPECT_EQ(size(7), 0) << "no entry is open after a refused one";
  EXPECT_FALSE(begin(8, u"DataSheet.xml")) << "each plug-in sees its own entries";
  // The older functions work on the same entries.
  ASSERT_TRUE(fn<BeginEntry>("begin_read_lmf")(7, u"DataSheet.xml"));
  char small[4];
  EXPECT_EQ(fn<INT(WINAPI*)(INT, void*, INT)>("read_lmf")(7, small, 4), 4);
  EXPECT_EQ(std::string(small, 4), "<a>\xC5");
}

namespace {
// 6 + 1500 + 4 = 1510 UTF-16 units.
const std::u16string kLongName = u"notes/" + std::u16string(1500, u'n') + u".txt";
void WINAPI saveLongNamedEntry() {
  if (ViewerTest::fn<BeginEntry>("begin_write_lmf_v2")(7, kLongName.c_str()))
    ViewerTest::fn<WriteEntry>("write_lmf_v2")(7, "long", 4);
}
}  // namespace

TEST_F(ViewerTest, AnEntryWithAVeryLongNameIsReadWhole) {
  openObjects(objects(2));
  fn<Register>("on_save_lmf")(7, reinterpret_cast<void*>(saveLongNamedEntry));
  viewer().saveProject(path("long.lmf"));
  viewer().reset();
  viewer().openProject(path("long.lmf"));
  ASSERT_TRUE(fn<BeginEntry>("begin_read_lmf_v2")(7, kLongName.c_str()));
  char got[8] = {};
  EXPECT_EQ(fn<ReadEntry>("read_lmf_v2")(7, got, sizeof got), 4);
  EXPECT_EQ(std::string(got), "long");
}

TEST_F(ViewerTest, EntryNamesWithBackslashesAreReadAsFolders) {
  // Some Windows archivers write "plugins\\plugin7\\DataSheet.xml"; the names keep their length.
  openObjects(objects(2));
  fn<Register>("on_save_lmf")(7, reinterpret_cast<void*>(saveEntries));
  viewer().saveProject(path("slashes.lmf"));
  std::ifstream in(path("slashes.lmf"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  int renamed = 0;
  // Turns '/' into '\\' only inside the two folder prefixes. The byte count stays the same, so no
  // length field or offset in the archive needs to change. Each match raises renamed.
  for (const std::string folder : {"lumora/", "plugins/plugin7/"})
    for (auto at = bytes.find(folder); at != std::string::npos; at = bytes.find(folder, at + 1), ++renamed)
      for (std::size_t k = at; k < at + folder.size(); ++k)
        if (bytes[k] == '/') bytes[k] = '\\';
  ASSERT_GE(renamed, 4) << "each name is in the local header and the central directory";
  file("slashes.lmf", bytes);
  viewer().reset();
  viewer().openProject(path("slashes.lmf"));
  auto begin = fn<BeginEntry>("begin_read_lmf_v2");
  ASSERT_TRUE(begin(7, u"DataSheet.xml"));
  // 9 is "<a>" plus the two-byte character plus "</a>".
  EXPECT_EQ(fn<Size>("get_lmf_size")(7), 9);
  EXPECT_TRUE(begin(7, u"Carbonet.xlsx"));
}

namespace {
void WINAPI saveAccentedEntry() {
  if (ViewerTest::fn<BeginEntry>("begin_write_lmf_v2")(7, u"Pozn\u00e1mky.xml"))
    ViewerTest::fn<WriteEntry>("write_lmf_v2")(7, "<a/>", 4);
}
}  // namespace

TEST_F(ViewerTest, NamesAreMarkedAsUtf8InTheArchive) {
  // Without the mark other zip programs read the name's bytes as code page 437.
  openObjects(objects(2));
  fn<Register>("on_save_lmf")(7, reinterpret_cast<void*>(saveAccentedEntry));
  viewer().saveProject(path("utf8.lmf"));
  std::ifstream in(path("utf8.lmf"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads a little-endian 16-bit field at a byte offset, the way zip headers store them.
  auto u16 = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8; };
  // Local headers: flags at 6, name length at 26, name at 30; central ones: 8, 28, 46.
  struct Header {
    std::string signature;
    std::size_t flags, length, name;
  } headers[] = {{"PK\3\4", 6, 26, 30}, {"PK\1\2", 8, 28, 46}};
  for (const auto& h : headers) {
    int seen = 0;
    for (auto at = bytes.find(h.signature); at != std::string::npos; at = bytes.find(h.signature, at + 1)) {
      // Takes the name using the header's own length field.
      std::string name = bytes.substr(at + h.name, u16(at + h.length));
      if (name != "plugins/plugin7/Pozn\xC3\xA1mky.xml") continue;
      ++seen;
      // 0x800 is the general-purpose flag bit that marks the name as UTF-8.
      EXPECT_TRUE(u16(at + h.flags) & 0x800) << "flags " << u16(at + h.flags);
    }
    // Exactly one local header and one central header carry this name.
    EXPECT_EQ(seen, 1);
  }
  viewer().reset();
  viewer().openProject(path("utf8.lmf"));
  EXPECT_TRUE(fn<BeginEntry>("begin_read_lmf_v2")(7, u"Pozn\u00e1mky.xml"));
}

TEST_F(ViewerTest, NamesOfOlderArchiversAreReadInCodePage437) {
  // An older archiver writes "Pozn\xA0\xA0mky.xml" (code page 437) without the UTF-8 flag.
  openObjects(objects(2));
  fn<Register>("on_save_lmf")(7, reinterpret_cast<void*>(saveAccentedEntry));
  viewer().saveProject(path("cp437.lmf"));
  std::ifstream in(path("cp437.lmf"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // Both names have the same byte length, so replacing one with the other in place moves nothing.
  const std::string utf8 = "plugins/plugin7/Pozn\xC3\xA1mky.xml", cp437 = "plugins/plugin7/Pozn\xA0\xA0mky.xml";
  struct Header {
    std::string signature;
    std::size_t flags, name;
  } headers[] = {{"PK\3\4", 6, 30}, {"PK\1\2", 8, 46}};
  int renamed = 0;
  for (const auto& h : headers)
    for (auto at = bytes.find(h.signature); at != std::string::npos; at = bytes.find(h.signature, at + 1))
      if (bytes.compare(at + h.name, utf8.size(), utf8) == 0) {
        bytes.replace(at + h.name, cp437.size(), cp437);
        // Byte flags+1 holds bits 8 to 15 of the flags; clearing 0x08 there clears bit 11, the
        // UTF-8 mark.
        bytes[at + h.flags + 1] = static_cast<char>(bytes[at + h.flags + 1] & ~0x08);
        ++renamed;
      }
  // One local header and one central record were changed.
  ASSERT_EQ(renamed, 2);
  file("cp437.lmf", bytes);
  viewer().reset();
  viewer().openProject(path("cp437.lmf"));
  // Read as code page 437, each 0xA0 byte gives U+00E1, so the name holds two of them.
  EXPECT_TRUE(fn<BeginEntry>("begin_read_lmf_v2")(7, u"Pozn\u00e1\u00e1mky.xml"));
}

// A project file with an archive comment, up to the longest (its end record then lies farther
// from the file's end than minizip's own search reaches), opens with its entries.
TEST_F(ViewerTest, AProjectFileWithAnArchiveCommentOpens) {
  openObjects(objects(2));
  fn<Register>("on_save_lmf")(7, reinterpret_cast<void*>(saveAccentedEntry));
  viewer().saveProject(path("plain.lmf"));
  std::ifstream in(path("plain.lmf"), std::ios::binary);
  const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A zip end record without a comment is 22 bytes long; its last two bytes, at offsets 20 and 21,
  // hold the comment length.
  const std::size_t end = plain.rfind("PK\5\6");
  ASSERT_EQ(end + 22, plain.size()) << "an end record without a comment";
  // Runs from the shortest comment up to 65535, the largest value the 16-bit length field can
  // hold.
  for (const std::size_t comment : {1, 65513, 65514, 65535}) {
    SCOPED_TRACE(comment);
    std::string bytes = plain;
    bytes[end + 20] = static_cast<char>(comment & 0xFF);
    bytes[end + 21] = static_cast<char>(comment >> 8);
    // The comment bytes follow the end record, matching the length just written.
    bytes.append(comment, 'c');
    const std::string p = file("commented.lmf", bytes);
    viewer().reset();
    viewer().openProject(p);
    EXPECT_EQ(viewer().model().objects.size(), 2u);
    EXPECT_TRUE(fn<BeginEntry>("begin_read_lmf_v2")(7, u"Pozn\u00e1mky.xml"));
  }
}

TEST_F(ViewerTest, ABrokenProjectFileIsReportedAndChangesNothing) {
  openObjects(objects(3));
  // An arbitrary text and an empty file, each paired with the part of the message it must produce.
  struct Case {
    const char* bytes;
    const char* message;
  } cases[] = {{"not a zip", "not a project file (it is no zip archive)"}, {"", "not a project file"}};
  for (const auto& c : cases) {
    std::string p = file("bad.lmf", c.bytes);
    try {
      viewer().openProject(p);
      ADD_FAILURE() << "no error for " << c.bytes;
    } catch (const lumora::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // rfind from position 0 checks that the message starts with the file's path.
      EXPECT_EQ(std::string(e.what()).rfind(p, 0), 0u) << "names the file: " << e.what();
    }
    // The model opened before stays after each failure.
    EXPECT_EQ(viewer().model().objects.size(), 3u);
  }
  EXPECT_THROW(viewer().openProject(path("missing.lmf")), lumora::Error);
}

// --- the call log ---

TEST_F(ViewerTest, TheCallLogHoldsEachCallWithItsArgumentsAndAnswer) {
  // The file mixes a byte-order mark, a CRLF line end, a comment, an empty value and a line
  // without '='; loading it still succeeds.
  std::string lang = file("lang.en", "\xEF\xBB\xBFribbon_group=Carbon \xC5\xBEs\r\n# a comment\nempty=\nbroken line\n");
  auto load = fn<BOOL(WINAPI*)(INT, const WCHAR*)>("load_texts");
  auto text = fn<GetText>("get_text");
  EXPECT_TRUE(load(3, winsim::toWindowsPath(lang).c_str()));
  EXPECT_FALSE(load(3, u"Z:\\no\\such\\lang.xx"));
  EXPECT_EQ(std::u16string(text(3, "ribbon_group")), u"Carbon \u017es");
  EXPECT_EQ(std::u16string(text(3, "empty")), u"");
  EXPECT_EQ(std::u16string(text(3, "no.such.key")), u"no.such.key") << "an untranslated key answers itself";
  EXPECT_EQ(std::u16string(text(4, "ribbon_group")), u"ribbon_group") << "texts belong to the plug-in that loaded them";
  const auto& calls = viewer().calls();
  ASSERT_GE(calls.size(), 3u);
  // calls[0] is the successful load_texts; the failing load follows with answer 0, then the lookup
  // with its UTF-8 answer.
  EXPECT_EQ(calls[1].text(), "[3] load_texts(path=\"Z:\\no\\such\\lang.xx\") -> 0");
  EXPECT_EQ(calls[2].text(), "[3] get_text(key=\"ribbon_group\") -> \"Carbon \xC5\xBEs\"");
  std::vector<std::string> seen;
  // The listener sees only calls made after it is set, so only set_object_color arrives.
  viewer().setCallListener([&](const lumora::Call& c) { seen.push_back(c.name); });
  fn<void(WINAPI*)(INT, ULONGLONG, UINT, BYTE)>("set_object_color")(3, 5, 0xFF0000FFu, 0);
  // A function without a result is logged with no "->" part.
  EXPECT_EQ(viewer().calls().back().text(), "[3] set_object_color(id=5, color=0xFF0000FF, flag=0)");
  EXPECT_EQ(seen, (std::vector<std::string>{"set_object_color"}));
}

// --- events ---

namespace {
// Names of the callbacks run, in order; each test that uses it clears it first.
std::vector<std::string> heard;
void WINAPI first() { heard.push_back("first"); }
void WINAPI second() { heard.push_back("second"); }
lumora::TabSheetPlacement placement{};
void WINAPI placed(const lumora::TabSheetPlacement* p) {
  heard.push_back("placed");
  placement = *p;
}
void WINAPI changed(const lumora::TabSheetChange* c) { heard.push_back("changed " + std::to_string(c->sheetId)); }
}  // namespace

TEST_F(ViewerTest, EventsReachTheirCallbacksInTheOrderTheyWereRegistered) {
  heard.clear();
  openObjects(objects(3));
  fn<Register>("on_selection_change")(1, reinterpret_cast<void*>(first));
  fn<Register>("on_selection_change")(2, reinterpret_cast<void*>(second));
  fn<Register>("on_context_menu")(1, reinterpret_cast<void*>(first));
  // Selecting 2 and 3 delivers on_selection_change to plug-in 1, then plug-in 2, in registration
  // order, and here makes 3 the current object.
  viewer().userSelect({2, 3});
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(viewer().current(), 3u);
  heard.clear();
  // Only plug-in 1 registered on_context_menu, so only one callback runs.
  viewer().openContextMenu();
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
  EXPECT_EQ(viewer().registeredBy(lumora::Event::SelectionChange), (std::vector<int>{1, 2}));
}

TEST_F(ViewerTest, TabSheetEventsArriveAfterThePluginsCallReturns) {
  heard.clear();
  fn<Register>("on_tab_sheet_placement")(1, reinterpret_cast<void*>(placed));
  fn<Register>("on_tab_sheet_change")(1, reinterpret_cast<void*>(changed));
  auto create = fn<INT(WINAPI*)(INT, const WCHAR*, BYTE)>("create_tab_sheet");
  auto activate = fn<void(WINAPI*)(INT, INT)>("activate_tab_sheet");
  auto active = fn<BOOL(WINAPI*)(INT, INT)>("is_active_tab_sheet");
  INT a = create(1, u"A", 0);
  INT b = create(1, u"B", 0);
  // A sheet activated by a plug-in is active at once, but its events wait until processPending.
  activate(1, a);
  EXPECT_TRUE(heard.empty()) << "nothing is delivered inside the plug-in's own call";
  EXPECT_TRUE(active(1, a));
  EXPECT_FALSE(active(1, b));
  viewer().processPending();
  // The placement comes before the change, and the change names sheet a.
  EXPECT_EQ(heard, (std::vector<std::string>{"placed", "changed " + std::to_string(a)}));
  EXPECT_EQ(placement.sheetId, a);
  EXPECT_NE(placement.parent, nullptr);
  EXPECT_GT(placement.clientWidth, 0);
  heard.clear();
  viewer().activateTab(u"B");  // the user switches: delivered at once
  EXPECT_EQ(heard, (std::vector<std::string>{"placed", "changed " + std::to_string(b)}));
  // An unknown tab title throws.
  EXPECT_THROW(viewer().activateTab(u"C"), lumora::Error);
}

// --- dialogs and progress ---

TEST_F(ViewerTest, MessageBoxesTakeScriptedAnswersOrTheirCancellingButton) {
  auto box = fn<INT(WINAPI*)(INT, const WCHAR*, const WCHAR*, INT)>("message_box");
  // One scripted answer: the first box answers IDYES, and the others give the answer an unscripted
  // box of their type gives.
  winsim::pushAnswer("lumora.message_box", {IDYES, u""});
  struct Case {
    INT type, answer;
  } cases[] = {{36, IDYES}, {36, IDNO}, {4, IDNO}, {16, IDOK}, {64, IDOK}, {1, IDCANCEL}};
  // Unscripted, types 36 and 4 answer IDNO, types 16 and 64 answer IDOK, and type 1 answers
  // IDCANCEL.
  for (const auto& c : cases) EXPECT_EQ(box(1, u"Carbonet", u"Text", c.type), c.answer) << c.type;
  const auto& shown = winsim::shownLog();
  // Every box is logged, scripted or not.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].kind, "lumora.message_box");
  EXPECT_TRUE(shown[0].scripted);
  EXPECT_FALSE(shown[1].scripted);
  EXPECT_EQ(shown[0].caption, u"Carbonet");
}

TEST_F(ViewerTest, TheOpenDialogAnswersTheScriptedFileOrCancels) {
  auto params = fn<void(WINAPI*)(INT, const WCHAR*, INT)>("set_open_dialog_params");
  auto open = fn<BOOL(WINAPI*)(INT, BYTE)>("open_file_dialog");
  auto chosen = fn<const WCHAR*(WINAPI*)(INT, INT)>("get_open_dialog_file_nr");
  params(1, u"Workbooks|*.xlsx", 0);
  // Answer 1 with a path accepts that file; the caption logged for the dialog is the filter set
  // just before.
  winsim::pushAnswer("lumora.open_dialog", {1, u"Z:\\data\\ref.xlsx"});
  EXPECT_TRUE(open(1, 0));
  EXPECT_EQ(std::u16string(chosen(1, 0)), u"Z:\\data\\ref.xlsx");
  // Only one file was chosen, so index 1 is null.
  EXPECT_EQ(chosen(1, 1), nullptr);
  EXPECT_FALSE(open(1, 0)) << "nothing scripted: cancelled";
  EXPECT_EQ(chosen(1, 0), nullptr);
  winsim::pushAnswer("lumora.open_dialog", {IDCANCEL, u"Z:\\data\\ref.xlsx"});
  EXPECT_FALSE(open(1, 0)) << "2 is Cancel, whatever the text";
  EXPECT_EQ(chosen(1, 0), nullptr);
  EXPECT_EQ(winsim::shownLog().front().caption, u"Workbooks|*.xlsx");
}

TEST_F(ViewerTest, TheProgressBarAnswersFalseOnceTheUserCancelled) {
  auto show = fn<void(WINAPI*)(INT, BYTE, INT, const WCHAR*)>("show_progress_bar");
  auto update = fn<BOOL(WINAPI*)(INT, INT, const WCHAR*, INT, INT)>("update_progress_bar");
  show(1, 1, 0, u"Measuring");
  EXPECT_TRUE(update(1, 1, nullptr, 100, 0)) << "nothing scripted: never cancelled";
  // Cancel after two more updates: calls 2 and 3 still answer TRUE, and call 4 answers FALSE.
  viewer().scriptProgressCancel(2);
  EXPECT_TRUE(update(1, 2, nullptr, 100, 0));
  EXPECT_TRUE(update(1, 3, u"three", 100, 0));
  EXPECT_FALSE(update(1, 4, nullptr, 100, 0));
  EXPECT_FALSE(update(1, 5, nullptr, 100, 0)) << "a cancelled bar stays cancelled";
  // Updates with a null text keep the last text given.
  EXPECT_EQ(viewer().progress().text, u"three");
  // Hiding the bar and showing it again starts a bar that is not cancelled.
  show(1, 0, 0, nullptr);
  show(1, 1, 0, u"Again");
  EXPECT_TRUE(update(1, 1, nullptr, 100, 0)) << "hiding the bar ends the cancel";
}

// --- properties written by plug-ins ---

TEST_F(ViewerTest, PropertyOperationsCreateASetAndWriteIntoIt) {
  openObjects(objects(2));
  auto op = fn<INT(WINAPI*)(INT, const lumora::PropertyOperation*, const lumora::PropertyOperationValue*)>(
      "add_del_or_change_property");
  lumora::PropertyOperation create{};
  // Operation 1 creates the set named by the value's name on object 3 and answers its handle,
  // which is above 0.
  create.operation = 1;
  create.objectId = 3;
  lumora::PropertyOperationValue setName{u"Carbonet", 0, 0, nullptr, 0, nullptr};
  INT handle = op(1, &create, &setName);
  ASSERT_GT(handle, 0);
  lumora::PropertyOperation add = create;
  // Operation 2 adds a property to the set the handle names and answers the same handle.
  add.operation = 2;
  add.setHandle = handle;
  // Type 0 with a null text still makes a text property, with an empty text and only a unit.
  lumora::PropertyOperationValue unitOnly{u"Unit of ref.", 0, 0, nullptr, 0, "m2"};
  lumora::PropertyOperationValue total{u"CO2 Total", 0, 1, nullptr, 0.25, "t"};
  EXPECT_EQ(op(1, &add, &unitOnly), handle);
  EXPECT_EQ(op(1, &add, &total), handle);
  // A handle that no set has answers 0 and adds nothing, so the set keeps two properties.
  add.setHandle = handle + 100;
  EXPECT_EQ(op(1, &add, &total), 0) << "an unknown set handle";
  const lumora::Object* o = viewer().model().find(3);
  const lumora::PropertySet& s = o->propertySets.back();
  EXPECT_EQ(s.name, u"Carbonet");
  ASSERT_EQ(s.properties.size(), 2u);
  EXPECT_EQ(s.properties[0].value.type, lumora::Value::Text);
  EXPECT_EQ(s.properties[0].value.text, u"");
  EXPECT_EQ(s.properties[0].value.unit, "m2");
  EXPECT_EQ(s.properties[1].value.number, 0.25);

  auto del = fn<INT(WINAPI*)(INT, const lumora::PropertyTarget*)>("delete_object_property_or_set");
  lumora::PropertyTarget one{3, u"Carbonet", u"CO2 Total"};
  // 1 for a deleted property, 0 once it is already gone.
  EXPECT_EQ(del(1, &one), 1);
  EXPECT_EQ(del(1, &one), 0);
  // A null property name deletes the whole set.
  lumora::PropertyTarget whole{3, u"Carbonet", nullptr};
  EXPECT_EQ(del(1, &whole), 1);
  EXPECT_EQ(viewer().model().find(3)->propertySets.size(), 1u) << "only the viewer's own set is left";
}

// --- the 3-D view ---

TEST_F(ViewerTest, ScreenshotsAreTheViewFromTheBottomRowUp) {
  viewer().openModel(CARBONET_SOURCE_DIR "/samples/house.model.json");
  auto shot = fn<BOOL(WINAPI*)(INT, INT, INT, BYTE*)>("render_screenshot");
  std::vector<BYTE> buf(40 * 30 * 3);
  // A width of 0 is refused.
  EXPECT_FALSE(shot(1, 0, 30, buf.data()));
  ASSERT_TRUE(shot(1, 40, 30, buf.data()));
  std::vector<std::uint8_t> top = viewer().render(40, 30);
  // 120 bytes are one row of 40 pixels at 3 bytes each; screenshot row 29-y must equal row y of
  // the top-down render.
  for (int y = 0; y < 30; ++y)
    ASSERT_EQ(0, std::memcmp(buf.data() + (29 - y) * 120, top.data() + y * 120, 120)) << "row " << y;
  EXPECT_EQ(viewer().render(40, 30), top) << "the same view gives the same picture";
  // Colouring the whole model must change the picture, so the render depends on object colours.
  fn<void(WINAPI*)(INT, ULONGLONG, UINT, BYTE)>("set_object_color")(1, lumora::kWholeModelId, 0xFF0000FFu, 0);
  EXPECT_NE(viewer().render(40, 30), top);
  viewer().writeViewPng(path("v.png"), 40, 30);
  std::ifstream png(path("v.png"), std::ios::binary);
  char sig[8];
  png.read(sig, 8);
  // The eight-byte signature that every PNG file starts with.
  EXPECT_EQ(std::string(sig, 8), "\x89PNG\r\n\x1a\n");
}

// --- model files ---

TEST_F(ViewerTest, MalformedModelFilesAreReportedWithFileAndLine) {
  // Each expected message is looked for right after the file path, as a colon, the line number and
  // the text: for example "bad.model.json:2: ...".
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{\"objects\": [\n{\"id\": 2,}\n]}", ":2: expected a member name in quotes"},
      {"{\"objects\": [\n{\"id\": 2}, {\"id\": 2}]}", ":2: object 2: id is used twice"},
      {"{\"objects\": [\n\n{\"id\": 1}]}", ":3: object 1: ids 0 and 1 are the viewer's"},
      {"{\"objects\": [{\"id\": 2, \"parent\": 3}, {\"id\": 3, \"parent\": 2}]}", ":1: object 2: its parents form a loop"},
      {"{\"objects\": [{\"id\": 2,\n \"propertySets\": [{\"name\": \"S\", \"properties\": [\n{\"name\": \"P\", \"type\": \"float\", \"value\": 1}]}]}]}",
       ":3: object 2: set \"S\": property \"P\": type must be text, real, integer, boolean or none"},
      {"{\"objects\": [{\"id\": 2, \"colour\": 1}]}", ":1: object: unknown member \"colour\""},
      {"{\"objects\": [{\"id\": -4}]}", ":1: id must be a whole number of 0 or more"},
      {"{\"objects\": [{\"id\": 2.5}]}", ":1: id must be a whole number of 0 or more, not 2.5"},
      {"{\"objects\": [{\"id\": 25e-1}]}", ":1: id must be a whole number of 0 or more, not 25e-1"},
      {"{\"objects\": [{\"id\": 1e-400}]}", ":1: id must be a whole number of 0 or more, not 1e-400"},
      {"{\"objects\": [{\"id\": \"2\"}]}", ":1: id must be a whole number of 0 or more, not a text"},
      {"{\"objects\": [{\"id\": 18446744073709551616}]}", ":1: id is too large"},
      {"{\"objects\": [{\"id\": 1.8446744073709551616e19}]}", ":1: id is too large"},
      {"{\"objects\": [{\"id\": 1e400}]}", ":1: number out of range"},
      {"{\"objects\": [{\"id\": 1e99999999999999999999}]}", ":1: number out of range"},
      {"{\"objects\": [{\"id\": 2, \"propertySets\": [{\"name\": \"S\", \"properties\": [\n{\"name\": \"P\", \"type\": \"integer\", \"value\": 1e20}]}]}]}",
       ":2: object 2: set \"S\": property \"P\": an integer value must lie within 64 bits"},
      {"{\"objects\": [{\"id\": 2, \"propertySets\": [{\"name\": \"S\", \"properties\": [\n{\"name\": \"P\", \"type\": \"integer\", \"value\": 9223372036854775808}]}]}]}",
       ":2: object 2: set \"S\": property \"P\": an integer value must lie within 64 bits"},
      {"{\"objects\": [{\"id\": 2, \"propertySets\": [{\"name\": \"S\", \"properties\": [\n{\"name\": \"P\", \"type\": \"integer\", \"value\": 0.5}]}]}]}",
       ":2: object 2: set \"S\": property \"P\": an integer value must be a whole number"},
      {"{\"objects\": [{\"id\": 2, \"classificationReferences\": [\"X\"]}]}", ":1: object 2: unknown classification reference \"X\""},
      {"{\"objects\": []", ":1: expected ',' or '}' in an object"},
      {"", ":1: unexpected end of file"},
      {"{\"objects\": [\n{\"id\": 2, \"name\": \"W\xff\"}]}", ":2: a text is not valid UTF-8"},
      {"{\"objects\": [{\"id\": 2, \"name\": \"\xc3\"}]}", ":1: a text is not valid UTF-8"},
      {"{\"objects\": [{\"id\": 2, \"name\": \"\xed\xa0\x80\"}]}", ":1: a text is not valid UTF-8"},
      {"{\"objects\": [{\"id\": 2, \"name\": \"\xc0\xaf\"}]}", ":1: a text is not valid UTF-8"},
  };
  // A good one-object model is opened first; each failing open must leave it in place.
  openObjects(objects(1));
  for (const auto& c : cases) {
    std::string p = file("bad.model.json", c.text);
    try {
      viewer().openModel(p);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const lumora::Error& e) {
      EXPECT_NE(std::string(e.what()).find(p + c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(viewer().model().objects.size(), 1u) << "the open model stays";
  }
  // Nesting deeper than the reader follows is refused, not a stack overflow.
  std::string p = file("deep.model.json", "{\"objects\": " + std::string(100000, '['));
  EXPECT_THROW(viewer().openModel(p), lumora::Error);
  // Well-formed UTF-8 of two, three and four bytes is taken as it stands.
  openObjects("{\"id\": 2, \"name\": \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8f\xa0\"}");
  ASSERT_EQ(viewer().model().objects.size(), 1u);
  EXPECT_EQ(viewer().model().objects[0].name, u"\u00e9\u20ac\U0001F3E0");
  // As Windows programs write it: a byte-order mark, CRLF line ends and escaped characters.
  viewer().openModel(file("bom.model.json", "\xef\xbb\xbf{\"objects\": [\r\n{\"id\": 2, \"name\": \"\\u00e9\\ud83c\\udfe0\"}]}"));
  ASSERT_EQ(viewer().model().objects.size(), 1u);
  EXPECT_EQ(viewer().model().objects[0].name, u"\u00e9\U0001F3E0");
  try {
    viewer().openModel(file("bom_bad.model.json", "\xef\xbb\xbf{\"objects\": [\r\n{\"id\": 2,}]}"));
    ADD_FAILURE() << "no error";
  } catch (const lumora::Error& e) {
    EXPECT_NE(std::string(e.what()).find("bom_bad.model.json:2: expected a member name in quotes"), std::string::npos) << e.what();
  }
}

// JSON writers that keep every number as a double write whole numbers with a fraction of zeros
// or an exponent; they are the same ids and integers.
TEST_F(ViewerTest, WholeNumbersWrittenAsDoublesAreRead) {
  // Each id is also used as object 3's parent, so the parent is read by the same rule;
  // 18446744073709551615 is the largest 64-bit unsigned value.
  struct Case {
    const char* id;
    lumora::ObjectId expected;
  } cases[] = {
      {"2.0", 2},           {"1e1", 10},        {"1.1E+1", 11},     {"0.02e2", 2},
      {"120e-1", 12},       {"1.5e3", 1500},    {"4.0000e0", 4},    {"18446744073709551615", 18446744073709551615ull},
      {"1099511627787.00", 1099511627787ull},   {"1.8446744073709551615e19", 18446744073709551615ull},
  };
  for (const Case& c : cases) {
    openObjects(std::string("{\"id\": ") + c.id + ", \"name\": \"W\"}, {\"id\": 3, \"parent\": " + c.id + "}");
    ASSERT_EQ(viewer().model().objects.size(), 2u) << c.id;
    EXPECT_EQ(viewer().model().objects[0].id, c.expected) << c.id;
    EXPECT_EQ(viewer().model().objects[1].parent, c.expected) << c.id;
  }
  // An integer written as 2.0, the smallest 64-bit signed value, and a negative-zero real.
  openObjects("{\"id\": 2, \"propertySets\": [{\"name\": \"S\", \"properties\": ["
              "{\"name\": \"I\", \"type\": \"integer\", \"value\": 2.0}, {\"name\": \"B\", \"type\": \"integer\", \"value\": -9223372036854775808},"
              "{\"name\": \"Z\", \"type\": \"real\", \"value\": -0.0}]}]}");
  const auto& props = viewer().model().objects[0].propertySets.back().properties;
  ASSERT_EQ(props.size(), 3u);
  EXPECT_EQ(props[0].value.number, 2);
  EXPECT_EQ(props[1].value.number, -9223372036854775808.0);
  // -0.0 compares equal to 0.
  EXPECT_EQ(props[2].value.number, 0);
}

TEST_F(ViewerTest, TheSampleHouseHasTheElementsLaterWorkNeeds) {
  viewer().openModel(CARBONET_SOURCE_DIR "/samples/house.model.json");
  const lumora::Model& m = viewer().model();
  // Counts the objects for each entity name.
  std::map<std::string, int> count;
  for (const auto& o : m.objects) ++count[o.entity];
  EXPECT_EQ(count["IfcWall"], 5);
  EXPECT_EQ(count["IfcSlab"], 4);
  EXPECT_EQ(count["IfcDoor"], 2);
  EXPECT_EQ(count["IfcWindow"], 4);
  EXPECT_EQ(count["IfcRoof"], 1);
  for (const auto& o : m.objects) {
    if (o.entity != "IfcWall" && o.entity != "IfcSlab") continue;
    EXPECT_FALSE(o.materials.empty()) << o.id;
    EXPECT_GT(o.volume, 0) << o.id;
    EXPECT_TRUE(o.hasBox) << o.id;
    EXPECT_FALSE(o.references.empty()) << o.id;
  }
  EXPECT_EQ(m.classifications.size(), 2u);
  EXPECT_FALSE(m.layers.empty());
}

}  // namespace

namespace {

// --- layers, systems, groups, zones and parents (the 64-bit additions' functions) ---

TEST_F(ViewerTest, CollectionsListTheirRecordsAndMembersAndParentsLeadToTheWholeModel) {
  viewer().openModel(CARBONET_SOURCE_DIR "/samples/house.model.json");
  using Layers = INT(WINAPI*)(INT, lumora::LayerRecord*, INT);
  using Groups = INT(WINAPI*)(INT, lumora::GroupRecord*, INT);
  using Members = INT(WINAPI*)(INT, ULONGLONG, ULONGLONG*, INT);
  auto layers = fn<Layers>("get_layers");
  auto zones = fn<Layers>("get_zones");
  auto systems = fn<Groups>("get_systems");
  auto groups = fn<Groups>("get_groups");
  // Called without a buffer, it answers the count: 5 layers.
  ASSERT_EQ(layers(1, nullptr, 0), 5);
  std::vector<lumora::LayerRecord> l(3);
  EXPECT_EQ(layers(1, l.data(), 3), 3) << "at most the capacity";
  EXPECT_EQ(l[0].id, 901u);
  EXPECT_EQ(std::u16string(l[0].name), u"A-WALL");
  EXPECT_EQ(std::u16string(l[0].description), u"Walls");
  std::vector<lumora::GroupRecord> s(1);
  ASSERT_EQ(systems(1, s.data(), 1), 1);
  EXPECT_EQ(std::u16string(s[0].objectType), u"IfcDistributionSystem");
  EXPECT_EQ(groups(1, nullptr, 0), 1);
  EXPECT_EQ(zones(1, nullptr, 0), 3);

  struct Case {
    const char* function;
    ULONGLONG item;
    std::vector<ULONGLONG> members;
  } cases[] = {
      {"get_layer_objects", 902, {20, 21}},
      {"get_system_objects", 911, {51, 52}},
      {"get_group_objects", 921, {10, 11, 12, 13, 14, 20, 30, 31, 32, 33, 51, 52}},
      {"get_zone_objects", 932, {20}},
      {"get_zone_objects", 902, {}},  // a layer's id is no zone
      {"get_layer_objects", 4242, {}},
  };
  // Each list is asked twice: first without a buffer for the count, then with a buffer of exactly
  // that size. A count of 0 skips the second call and leaves ids empty.
  for (const Case& c : cases) {
    auto members = fn<Members>(c.function);
    INT n = members(1, c.item, nullptr, 0);
    std::vector<ULONGLONG> ids(static_cast<std::size_t>(n));
    if (n > 0) {
      EXPECT_EQ(members(1, c.item, ids.data(), n), n);
    }
    EXPECT_EQ(ids, c.members) << c.function << " " << c.item;
  }

  auto parent = fn<ULONGLONG(WINAPI*)(INT, ULONGLONG)>("get_parent");
  EXPECT_EQ(parent(1, 20), 6u);
  ULONGLONG at = 20;
  // Walks up at most 20 parents, stopping at kWholeModelId or at 0, which is what get_parent
  // answers for an unknown id.
  for (int steps = 0; at != lumora::kWholeModelId && at != 0 && steps < 20; ++steps) at = parent(1, at);
  EXPECT_EQ(at, lumora::kWholeModelId);
  EXPECT_EQ(parent(1, 4242), 0u) << "no such object";
}

}  // namespace
