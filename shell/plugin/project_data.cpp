// The plug-in's entries in the viewer's project file: written on the save event, read at a
// project's load, with the element property sets written from them.
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include <SysUtils.hpp>
#include <XLSReadWriteII5.hpp>

#include "model/import.h"
#include "shell/lm_options_manager.h"
#include "shell/plugin/plugin.h"
#include "shell/viewer_functions.h"
#include "shell/xml_object.h"

namespace {

constexpr const char16_t* kDataSheetEntry = u"DataSheet.xml";
constexpr const char16_t* kMapEntry = u"Carbonetmap.xml";
constexpr const char16_t* kExporterEntry = u"exporter.xml";
constexpr const char16_t* kWorkbookEntry = u"Carbonet.xlsx";
constexpr int kErrorBox = 16;

// A broken entry: its name and what is wrong with it.
struct EntryError {
  String entry;
  String reason;
};

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    std::uint8_t c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    std::uint32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// The UTF-16 byte order a document is written in: by its byte-order mark, or by the "<?" that
// starts one without a mark.
enum class Utf16 { none, little, big };
Utf16 utf16Kind(const std::uint8_t* p, std::size_t n) {
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return Utf16::little;
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return Utf16::big;
  if (n >= 4 && p[0] == '<' && p[1] == 0 && p[2] == '?' && p[3] == 0) return Utf16::little;
  if (n >= 4 && p[0] == 0 && p[1] == '<' && p[2] == 0 && p[3] == '?') return Utf16::big;
  return Utf16::none;
}

// Whether the bytes are whole UTF-16: an even count, and every surrogate in a pair.
bool isUtf16(const std::uint8_t* p, std::size_t n, Utf16 kind) {
  if (n % 2) return false;
  const bool little = kind == Utf16::little;
  bool pending = false;  // a high surrogate waits for its low one
  for (std::size_t i = 0; i < n; i += 2) {
    const unsigned c = little ? p[i] | p[i + 1] << 8 : p[i] << 8 | p[i + 1];
    const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    if (low != pending) return false;
    pending = high;
  }
  return !pending;
}

// Whether the bytes of a document that is not UTF-16 are meant as UTF-8: not when it declares one
// of the one-byte encodings the XML reader decodes itself, as other XML programs may write them.
bool meantAsUtf8(const std::uint8_t* p, std::size_t n) {
  std::string_view text(reinterpret_cast<const char*>(p), n);
  // A UTF-8 byte-order mark holds over the declaration, as it does for the XML reader.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return true;
  if (text.substr(0, 5) != "<?xml") return true;
  std::string_view decl = text.substr(0, text.find("?>"));
  std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return true;
  at = decl.find_first_of("\"'", at);
  if (at == std::string_view::npos) return true;
  std::size_t end = decl.find(decl[at], at + 1);
  if (end == std::string_view::npos) return true;
  std::string name(decl.substr(at + 1, end - at - 1));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name != "windows-1250" && name != "cp1250" && name != "iso-8859-1" && name != "latin1";
}

}  // namespace

// --- reader and writer under a prefix ---

bool PluginLMFReader::open(const WCHAR* entryName) {
  if (!entryName) return false;
  return viewer::begin_read_lmf(pluginId_, (prefix_ + entryName).c_str());
}
int PluginLMFReader::read(void* buffer, std::uint32_t count) {
  return viewer::read_lmf(pluginId_, buffer, count);
}
std::uint32_t PluginLMFReader::size() { return static_cast<std::uint32_t>(std::max(0, viewer::get_lmf_size(pluginId_))); }

bool PluginLMFWriter::open(const WCHAR* entryName) {
  if (!entryName) return false;
  return viewer::begin_write_lmf(pluginId_, (prefix_ + entryName).c_str());
}
bool PluginLMFWriter::write(const void* data, std::uint32_t count) {
  return viewer::write_lmf(pluginId_, data, count) >= 0;
}

// --- save ---

void Plugin::onSaveLmf() {
  PluginLMFWriter writer(pluginId, u"Carbonet/");
  saveProjectData(writer);
}

bool Plugin::saveEntryContent(const std::u16string& entry, TMemoryStream& stream) {
  try {
    if (entry == kDataSheetEntry) return dataSheet.save(&stream);
    if (entry == kMapEntry) return moravelMap.save(&stream);
    if (entry == kExporterEntry) return saveObjectXml(exporter, stream);
  } catch (...) {
  }
  return false;
}

void Plugin::noteKeptEntriesContent() {
  for (auto& [entry, kept] : keptEntries) {
    TMemoryStream stream;
    kept.loaded = saveEntryContent(entry, stream)
                      ? std::string(static_cast<const char*>(stream.GetMemory()), static_cast<std::size_t>(stream.Size))
                      : std::string();
  }
}

void Plugin::saveProjectData(LMFWriter&) {
  auto write = [&](const char16_t* entry, TMemoryStream& stream) {
    if (!viewer::begin_write_lmf_v2(pluginId, entry)) return;
    viewer::write_lmf_v2(pluginId, stream.GetMemory(), static_cast<std::uint64_t>(stream.Size));
  };
  // An entry whose serialisation fails is left out rather than written empty. One the load could
  // not read whole is written as the project held it while its content is what the load left.
  for (const char16_t* entry : {kDataSheetEntry, kMapEntry, kExporterEntry}) {
    TMemoryStream stream;
    const bool ok = saveEntryContent(entry, stream);
    auto kept = keptEntries.find(entry);
    if (kept != keptEntries.end()) {
      const std::string& loaded = kept->second.loaded;
      const bool unchanged = ok && static_cast<std::size_t>(stream.Size) == loaded.size() &&
                             std::memcmp(stream.GetMemory(), loaded.data(), loaded.size()) == 0;
      if (unchanged || !ok) {
        write(entry, *kept->second.bytes);
        continue;
      }
      keptEntries.erase(kept);
    }
    if (ok) write(entry, stream);
  }

  const String& path = dataSheet.ExcelPath;
  // Only a workbook this session's import chose is read from disk; a path that came with a
  // project is data, and the bytes kept from that project are written instead.
  if (!path.IsEmpty() && path == importedWorkbookPath) {
    TMemoryStream stream;
    bool ok = false;
    try {
      TXLSReadWriteII5 workbook;
      workbook.Filename = path;
      workbook.Read();
      if (workbook.Sheets.Count() >= 1) {
        // The reader takes what the writer may refuse (a text longer than a cell's limit): the
        // file's own bytes are kept then, as the import read them.
        try {
          workbook.SaveToStream(&stream);
        } catch (const Exception&) {
          stream.LoadFromFile(path);
        }
        ok = true;
      }
    } catch (...) {
      ok = false;
    }
    if (ok) {
      write(kWorkbookEntry, stream);
    } else {
      String text = String(u"Unable to read xlsx file: ") + path;
      viewer::message_box(pluginId, name.c_str(), text.c_str(), kErrorBox);
    }
  } else if (workbookCopy) {
    write(kWorkbookEntry, *workbookCopy);
  }
}

// --- load ---

void Plugin::loadProjectData(LMFReader& reader) {
  std::vector<EntryError> errors;
  // The entry's bytes into a new stream `to`; null when the project has no such entry. A size the
  // viewer reports that the entry does not fill is an error, with the bytes there are in `to`.
  auto readEntry = [&](const char16_t* entry, std::unique_ptr<TMemoryStream>& to, const std::function<void()>& opened = {}) {
    to.reset();
    if (!viewer::begin_read_lmf_v2(pluginId, entry)) return;
    if (opened) opened();
    std::uint32_t size = reader.size();
    to = std::make_unique<TMemoryStream>();
    to->SetSize(size);
    std::uint64_t got = size ? viewer::read_lmf_v2(pluginId, to->GetMemory(), size) : 0;
    if (got != size) {
      to->SetSize(static_cast<std::int64_t>(std::min<std::uint64_t>(got, size)));
      throw EStreamError(u"the entry holds " + IntToStr(static_cast<int>(got)) + u" of the " +
                         IntToStr(static_cast<int>(size)) + u" bytes its size gives");
    }
    to->Position = 0;
  };
  // The text of an XML entry is whole in the encoding it is meant in: the XML reader would drop
  // what does not decode without a word.
  auto checkText = [](const TMemoryStream& s) {
    const auto* bytes = static_cast<const std::uint8_t*>(s.GetMemory());
    const std::size_t n = static_cast<std::size_t>(s.Size);
    if (const Utf16 kind = utf16Kind(bytes, n); kind != Utf16::none) {
      if (!isUtf16(bytes, n, kind)) throw EConvertError(u"the text is not valid UTF-16");
    } else if (meantAsUtf8(bytes, n) && !isUtf8(bytes, n)) {
      throw EConvertError(u"the text is not valid UTF-8");
    }
  };
  // Runs one step; a failure is noted for the message and leaves the step's target as it was.
  auto step = [&](const char16_t* entry, auto body) {
    try {
      body();
      return true;
    } catch (const Exception& e) {
      errors.push_back({entry, e.Message()});
    } catch (const std::bad_alloc&) {
      errors.push_back({entry, getText("error.out_of_memory")});
    } catch (const std::exception& e) {
      errors.push_back({entry, String::fromUtf8(e.what())});
    } catch (...) {
      errors.push_back({entry, String()});
    }
    return false;
  };

  // An XML entry is read on its own: what it holds that can be read is taken, and when the load
  // finds a fault its bytes are kept to be saved again (see saveProjectData).
  keptEntries.clear();
  auto xmlStep = [&](const char16_t* entry, const std::function<void(TMemoryStream&)>& load,
                     const std::function<void()>& opened = {}) {
    std::unique_ptr<TMemoryStream> s;
    const bool read = step(entry, [&] {
      readEntry(entry, s, opened);
      if (!s) return;
      checkText(*s);
      load(*s);
    });
    if (!read && s) {
      s->Position = 0;
      keptEntries[entry].bytes = std::move(s);
    }
    return read;
  };
  // A project with the entry has its own reference data: the data of the model before is
  // emptied first, so that an entry that cannot be read leaves none rather than another's.
  xmlStep(
      kDataSheetEntry,
      [&](TMemoryStream& s) { dataSheet.load(&s); },
      [&] {
        dataSheet = DataSheet();
        importedWorkbookPath = String();
      });
  // The map keeps every entry that could be read; the damaged ones are named.
  xmlStep(kMapEntry, [&](TMemoryStream& s) {
    MoravelMap fresh;
    fresh.referenceData = &dataSheet;
    auto take = [&] {
      moravelMap.entries = std::move(fresh.entries);
      for (int k = 0; k < 3; ++k) moravelMap.titles[k] = fresh.titles[k];
    };
    try {
      fresh.load(&s);
    } catch (...) {
      take();
      throw;
    }
    take();
  });
  xmlStep(kExporterEntry, [&](TMemoryStream& s) { loadObjectXml(exporter, s); });
  bool workbookRead = false;
  // The copy belongs to this project: none when it has no workbook, its bytes as they are even
  // when the import from them fails, so that the next save keeps them.
  workbookCopy.reset();
  step(kWorkbookEntry, [&] {
    readEntry(kWorkbookEntry, workbookCopy);
    if (!workbookCopy) return;
    Import import(this, &dataSheet);
    import.importFromStream(workbookCopy.get());
    workbookCopy->Position = 0;
    workbookRead = true;
  });

  // The property sets of the entries the map holds, also when some of its entries were damaged.
  if (workbookRead && !Lmoptionsmanager::isOptionAbsent(use_geometry_cache)) {
    step(kMapEntry, [&] {
      for (const auto& [id, e] : moravelMap.entries) {
        viewer::PropertyOperation op{};
        op.operation = 1;
        op.objectId = id;
        viewer::PropertyOperationValue set{};
        set.name = u"Carbonet";
        set.text = nullptr;
        int handle = viewer::add_del_or_change_property(pluginId, &op, &set);
        const std::string u = unitOfRefChars(e.unitOfRef);
        const double q = e.quantity;
        auto put = [&](const WCHAR* propertyName, int type, const WCHAR* text, double number, const char* unit) {
          viewer::PropertyOperation o{};
          o.operation = 2;
          o.objectId = id;
          o.setHandle = handle;
          viewer::PropertyOperationValue v{};
          v.name = propertyName ? propertyName : u"";
          v.type = type;
          v.text = text;
          v.number = number;
          v.unit = unit;
          viewer::add_del_or_change_property(pluginId, &o, &v);
        };
        auto text = [&](const WCHAR* n, const String& t) { put(n, 0, t.c_str(), 0, nullptr); };
        auto number = [&](const WCHAR* n, double x, const std::string& unit) { put(n, 1, nullptr, x, unit.c_str()); };
        put(u"Quantity", 1, nullptr, q, nullptr);
        text(u"Element IFC", e.elementClass);
        text(u"Class Carbonet", e.moravelClass);
        text(u"KVTL", e.kvtl);
        text(u"Unicode", e.uniclass);
        text(u"Description", e.description);
        put(u"Unit of ref.", 0, nullptr, 0, u.c_str());
        number(u"CO2 Reference", e.co2, "t/" + u);
        number(u"CO2 Total", e.co2 * q, "t");
        number(u"H2O Reference", e.h2o, "m3/" + u);
        number(u"H2O Total", e.h2o * q, "m3");
        number(u"Energy Reference", e.energy, "MJ/" + u);
        number(u"Energy Total", e.energy * q, "MJ");
        number(u"Budget Reference", e.budget, "EUR/" + u);
        number(u"Budget Total", e.budget * q, "EUR");
        const String* texts[3] = {&e.userText1, &e.userText2, &e.userText3};
        for (int k = 0; k < 3; ++k)
          if (!moravelMap.titles[k].IsEmpty()) text(moravelMap.titles[k].c_str(), *texts[k]);
      }
    });
  }

  if (!errors.empty()) {
    String text = getText("message.CantReadMVData");
    for (const EntryError& e : errors) {
      // A reason that starts with the entry's name names it already.
      const bool named = e.reason.str().rfind(e.entry.str(), 0) == 0;
      text += u"\n" + (named ? e.reason : e.reason.IsEmpty() ? e.entry : e.entry + u": " + e.reason);
    }
    viewer::message_box(pluginId, name.c_str(), text.c_str(), kErrorBox);
  }
  noteKeptEntriesContent();
}
