// Memory while the project's entries are saved: an entry whose text cannot be made is named and
// the save says the project is not whole, and the map is written without a block of its text's
// size. This program replaces the global allocator to refuse, when armed, one block of at least
// a given size; under the address sanitizer it also notes the largest block asked for.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include <winsim.h>

#include "shell/plugin/plugin.h"
#include "support/simulated_viewer.h"

#if defined(__SANITIZE_ADDRESS__)
#define PROJECT_MEMORY_SEES_ALL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROJECT_MEMORY_SEES_ALL 1
#endif
#endif
#ifdef PROJECT_MEMORY_SEES_ALL
// The sanitizer's runtime calls these on every allocation (its header does not come with GCC).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace {
std::atomic<std::size_t> refusedSize{0};  // 0: every block is served
std::atomic<int> refusedAfter{0};         // blocks of that size served before the one refused
std::atomic<std::size_t> largestBlock{0};  // every allocation's, where the sanitizer tells them
// Bytes allocated and not freed since the hooks were installed (blocks made before and freed since
// count below 0), and their peak.
std::atomic<long long> liveBytes{0}, mostLive{0};
}  // namespace

void* operator new(std::size_t n) {
  const std::size_t limit = refusedSize.load();
  if (limit && n >= limit && refusedAfter.fetch_sub(1) == 0) {
    refusedSize = 0;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#ifdef PROJECT_MEMORY_SEES_ALL
extern "C" {
void projectMemoryOnMalloc(const volatile void*, std::size_t n) {
  std::size_t seen = largestBlock.load();
  while (n > seen && !largestBlock.compare_exchange_weak(seen, n)) {
  }
  const long long live = liveBytes += static_cast<long long>(n);
  long long peak = mostLive.load();
  while (live > peak && !mostLive.compare_exchange_weak(peak, live)) {
  }
}
void projectMemoryOnFree(const volatile void* p) {
  liveBytes -= static_cast<long long>(__sanitizer_get_allocated_size(p));
}
}
#endif

namespace {

constexpr int kPlugin = 9;
constexpr const char16_t* kMap = u"Carbonetmap.xml";

// A plug-in object over the simulated viewer with a reference row and `elements` attributed
// walls (about 600 bytes of map text each).
class ProjectMemory : public SimulatedViewerTest {
 protected:
  void TearDown() override {
    refusedSize = 0;
    plugin.reset();
    SimulatedViewerTest::TearDown();
  }
  void make(int elements) {
    std::string objects;
    for (int i = 0; i < elements; ++i)
      objects += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(i + 2) + ", \"entity\": \"IfcWall\"}";
    openObjects(objects);
    shippedTexts(kPlugin);
    plugin = std::make_unique<Plugin>(nullptr);
    plugin->pluginId = kPlugin;
    DataRow row;
    row.elementClass = u"IfcWall";
    row.kvtl = u"KV-01";
    row.unitOfRef = 2;
    row.co2 = 0.02;
    row.description = u"Wall 250 mm, plastered on both faces, \u017e\u0161\u0107 & <grey>";
    row.userTexts = {u"Acme \"North\"", u"n1"};
    plugin->dataSheet.rows.assign(1, row);
    plugin->moravelMap.titles[0] = u"Supplier";
    plugin->moravelMap.titles[1] = u"Note";
    for (int i = 0; i < elements; ++i) {
      plugin->moravelMap.assign(static_cast<viewer::ObjectId>(i + 2), row);
      plugin->moravelMap.find(static_cast<viewer::ObjectId>(i + 2))->quantity = 1.5 + i % 7;
    }
  }
  void save() {
    sim().beginSaveFor(kPlugin);
    PluginLMFWriter writer(kPlugin, u"Carbonet/");
    plugin->saveProjectData(writer);
    sim().endSave();
  }
  const std::map<std::u16string, std::string>& entries() { return sim().entries().at("plugin" + std::to_string(kPlugin)); }
  std::vector<winsim::Shown> boxes() { return shown("lumora.message_box"); }

  std::unique_ptr<Plugin> plugin;
};

// The map's text takes more than a block the allocator serves: the entry is named with the
// reason, the save says the project lacks it, and the entries that could be made are written.
TEST_F(ProjectMemory, AnEntryThatCannotBeMadeIsNamedAndTheOthersAreWritten) {
  make(8000);
  save();
  ASSERT_GT(entries().at(kMap).size(), std::size_t(3) << 20);
  const std::string sheet = entries().at(u"DataSheet.xml"), report = entries().at(u"exporter.xml");
  // A viewer with no entries yet, so that what the save leaves out is seen.
  sim().reset();
  shippedTexts(kPlugin);
  const std::size_t shownBefore = boxes().size();
  // The reference data takes one block of a megabyte or more, the map the next ones: the third
  // such block is refused.
  refusedSize = std::size_t(1) << 20;
  refusedAfter = 2;
  save();
  refusedSize = 0;
  EXPECT_EQ(entries().count(kMap), 0u) << "no entry written in part, nor empty";
  EXPECT_EQ(entries().at(u"DataSheet.xml"), sheet);
  EXPECT_EQ(entries().at(u"exporter.xml"), report);
  ASSERT_EQ(boxes().size(), shownBefore + 1);
  const std::u16string text = boxes().back().text;
  EXPECT_NE(text.find(u"The project was not saved whole"), std::u16string::npos) << winsim::utf16ToUtf8(text);
  EXPECT_NE(text.find(u"\nCarbonetmap.xml: There is not enough memory."), std::u16string::npos)
      << winsim::utf16ToUtf8(text);
  EXPECT_EQ(text.find(u"DataSheet.xml"), std::u16string::npos);
}

// A damaged map entry that the load kept, and memory that runs short as the save makes the map's
// text: unchanged, the kept bytes are written as always; after an edit that replaces it, they are
// written too (nothing older is lost) and the save names the entry whose change it could not write.
TEST_F(ProjectMemory, AKeptEntryWhoseChangeCannotBeMadeIsNamed) {
  const std::string damaged = "<MoravelMap mapMoravelcount=\"1\"><FirstParam OBJECT_ID=\"x\"/></MoravelMap>";
  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited);
    sim().reset();
    make(8000);
    Plugin::KeptEntry& kept = plugin->keptEntries[kMap];
    kept.bytes = std::make_unique<TMemoryStream>();
    kept.bytes->WriteBuffer(damaged.data(), static_cast<int>(damaged.size()));
    plugin->noteKeptEntriesContent();
    if (edited) plugin->moravelMap.assign(9000, plugin->dataSheet.rows[0]);
    const std::size_t shownBefore = boxes().size();
    refusedSize = std::size_t(1) << 20;
    refusedAfter = 2;
    save();
    refusedSize = 0;
    EXPECT_EQ(entries().at(kMap), damaged);
    EXPECT_EQ(plugin->keptEntries.count(kMap), 1u) << "tried again at the next save";
    if (!edited) {
      EXPECT_EQ(boxes().size(), shownBefore);
      continue;
    }
    ASSERT_EQ(boxes().size(), shownBefore + 1);
    const std::u16string text = boxes().back().text;
    EXPECT_NE(text.find(u"The project was not saved whole"), std::u16string::npos) << winsim::utf16ToUtf8(text);
    EXPECT_NE(text.find(u"\nCarbonetmap.xml: There is not enough memory. The entry is saved as the project held it"),
              std::u16string::npos)
        << winsim::utf16ToUtf8(text);
    // With the memory back, the change is written.
    save();
    EXPECT_NE(entries().at(kMap).find("OBJECT_ID=\"9000\""), std::string::npos);
    EXPECT_EQ(plugin->keptEntries.count(kMap), 0u);
  }
}

// The viewer tells an entry's size in 32 bits: the most it tells, or a size that wrapped below 0,
// may stand for a longer entry. Such an entry is read to its end; one of the size limit (2 GiB,
// lowered here) or more is named and not read, and the save writes it again byte for byte.
TEST_F(ProjectMemory, AnEntryPastTheSizeTheViewerTellsIsReadWholeOrKeptWhole) {
  make(40);
  save();
  const std::string map = entries().at(kMap), sheet = entries().at(u"DataSheet.xml");
  ASSERT_GT(map.size(), 16000u);
  ASSERT_LT(sheet.size(), 8000u);
  plugin->entrySizeLimit = 16000;
  // The map reports the limit less one byte, the other entries a size below 0.
  sim().setEntrySizeExcess(static_cast<std::int64_t>(plugin->entrySizeLimit) - 1 - static_cast<std::int64_t>(map.size()));
  const std::size_t shownBefore = boxes().size();
  plugin->moravelMap.entries.clear();
  plugin->dataSheet = DataSheet();
  PluginLMFReader reader(kPlugin, u"Carbonet/");
  plugin->loadProjectData(reader);
  sim().setEntrySizeExcess(0);
  EXPECT_EQ(plugin->dataSheet.rows.size(), 1u) << "read whole past the size below 0";
  EXPECT_TRUE(plugin->moravelMap.entries.empty());
  ASSERT_EQ(boxes().size(), shownBefore + 1);
  const std::u16string text = boxes().back().text;
  EXPECT_NE(text.find(u"\nCarbonetmap.xml: the entry holds " + UIntToStr(map.size()).str() +
                      u" bytes, and entries of 16000 bytes or more are not read; it is kept"),
            std::u16string::npos)
      << winsim::utf16ToUtf8(text);
  EXPECT_EQ(text.find(u"DataSheet.xml"), std::u16string::npos) << winsim::utf16ToUtf8(text);
  save();
  EXPECT_EQ(entries().at(kMap), map);
  EXPECT_EQ(entries().at(u"DataSheet.xml"), sheet);
}

// A map that grew past the size limit (lowered here) is written whole, and the save tells that
// the project's next open will not read it, with its size; an entry below the limit is not named.
TEST_F(ProjectMemory, ASaveTellsOfAnEntryItsLoadWillNotRead) {
  make(40);
  plugin->entrySizeLimit = 16000;
  const std::size_t shownBefore = boxes().size();
  save();
  const std::string map = entries().at(kMap);
  ASSERT_GE(map.size(), 16000u);
  EXPECT_NE(map.find("OBJECT_ID=\"41\""), std::string::npos) << "written whole";
  ASSERT_EQ(boxes().size(), shownBefore + 1);
  EXPECT_EQ(boxes().back().flags, 48);
  EXPECT_EQ(boxes().back().text,
            u"The project was saved, but these entries of the plug-in's data are too large for the "
            u"project's next open to read them: it keeps them as they are for the next save, and "
            u"their content is not loaded.\nCarbonetmap.xml: the entry holds " +
                UIntToStr(map.size()).str() + u" bytes, and entries of 16000 bytes or more are not read");
  // One byte below the limit, the map is read again: nothing to tell.
  plugin->entrySizeLimit = map.size() + 1;
  save();
  EXPECT_EQ(boxes().size(), shownBefore + 1);
  EXPECT_EQ(entries().at(kMap), map);
}

// Saved again over the same entries (the viewer's room for them made by the first save), the
// map of some megabytes takes no block near its size and little more memory than its text once,
// so that a map that loads also saves; what is written reads back the same.
TEST_F(ProjectMemory, TheMapIsWrittenWithoutOneBlockOfItsSize) {
#ifndef PROJECT_MEMORY_SEES_ALL
  GTEST_SKIP() << "only the address sanitizer's build tells the size of every block";
#else
  ASSERT_EQ(__sanitizer_install_malloc_and_free_hooks(projectMemoryOnMalloc, projectMemoryOnFree), 1);
  make(8000);
  save();
  const std::string first = entries().at(kMap);
  ASSERT_GT(first.size(), std::size_t(3) << 20);
  largestBlock = 0;
  mostLive = liveBytes.load();
  const long long before = mostLive;
  save();
  EXPECT_LT(largestBlock.load(), first.size() / 2) << "the map's text was held in one block";
  EXPECT_LT(mostLive.load() - before, static_cast<long long>(first.size() * 3 / 2)) << "more than its text once and a half";
  EXPECT_EQ(entries().at(kMap), first);
  EXPECT_TRUE(boxes().empty());
  MoravelMap back;
  TMemoryStream bytes;
  bytes.WriteBuffer(first.data(), static_cast<int>(first.size()));
  back.load(&bytes);
  ASSERT_EQ(back.entries.size(), 8000u);
  EXPECT_EQ(back.find(8001)->quantity, 1.5 + 7999 % 7);
  EXPECT_EQ(back.find(2)->description, plugin->moravelMap.find(2)->description);
  EXPECT_EQ(back.find(2)->userText1, u"Acme \"North\"");
#endif
}

}  // namespace
