// The plug-in's entries in the viewer's project file: written on the save event, read at a
// project's load, with the element property sets written from them.
#include <SysUtils.hpp>
#include <XLSReadWriteII5.hpp>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "model/import.h"
#include "model/xml_entry.h"
#include "shell/helpers.h"
#include "shell/lm_options_manager.h"
#include "shell/plugin/plugin.h"
#include "shell/viewer_functions.h"
#include "shell/xml_object.h"

namespace {

constexpr int kErrorBox = 16;
constexpr int kProjectWarningBox = 48;
constexpr int kDropQuestionBox = 36, kDropYes = 6;
// The longest reason a load message gives for one entry.
constexpr int kReasonLength = 1000;

// A broken entry: its name and what is wrong with it.
struct EntryError {
  String entry;
  String reason;
};

// The offset of the first byte that is not well-formed UTF-8 (an overlong form, a surrogate, a
// value past U+10FFFF, a sequence cut short); n when there is none.
std::size_t utf8Fault(const std::uint8_t* p, std::size_t n) {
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
    if (len == 0 || i + len > n) return i;
    std::uint32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return i;
    i += len;
  }
  return n;
}

// The forms in which the XML reader reads a document: by its byte-order mark; without one by the
// bytes that "<" and "<?" make at its start; else by the encoding its declaration names, UTF-8
// when it names none.
enum class Form { utf8, utf16le, utf16be, utf32le, utf32be, cp1250, cp1252, latin1, ascii, unknown };

Form formOf(const std::uint8_t* p, std::size_t n, std::string& declared) {
  auto starts = [&](std::initializer_list<int> b) {
    if (n < b.size()) return false;
    std::size_t i = 0;
    for (int v : b)
      if (p[i++] != v) return false;
    return true;
  };
  if (starts({0x00, 0x00, 0xFE, 0xFF}) || starts({0x00, 0x00, 0x00, '<'})) return Form::utf32be;
  if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({'<', 0x00, 0x00, 0x00})) return Form::utf32le;
  if (starts({0xFE, 0xFF}) || starts({0x00, '<'})) return Form::utf16be;
  if (starts({0xFF, 0xFE}) || starts({'<', 0x00})) return Form::utf16le;
  if (starts({0xEF, 0xBB, 0xBF})) return Form::utf8;
  std::string_view text(reinterpret_cast<const char*>(p), n);
  if (text.substr(0, 5) != "<?xml") return Form::utf8;
  std::string_view decl = text.substr(0, text.find("?>"));
  std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return Form::utf8;
  at = decl.find_first_of("\"'", at);
  if (at == std::string_view::npos) return Form::utf8;
  std::size_t end = decl.find(decl[at], at + 1);
  if (end == std::string_view::npos) return Form::utf8;
  declared.assign(decl.substr(at + 1, end - at - 1));
  std::string name = declared;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "utf-8" || name == "utf8") return Form::utf8;
  if (name == "windows-1250" || name == "cp1250") return Form::cp1250;
  if (name == "windows-1252" || name == "cp1252") return Form::cp1252;
  if (name == "iso-8859-1" || name == "latin1") return Form::latin1;
  if (name == "us-ascii" || name == "ascii") return Form::ascii;
  return Form::unknown;
}

String hexByte(unsigned b) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  return String(u"0x") + String(std::u16string{digits[(b >> 4) & 0xF], digits[b & 0xF]});
}

// EConvertError naming the fault when the bytes are not whole in the form the XML reader reads
// them in, which would drop or alter what does not decode without a word.
void checkEncoding(const std::uint8_t* p, std::size_t n) {
  std::string declared;
  const Form form = formOf(p, n, declared);
  const String name = String::fromUtf8(declared.c_str());
  auto at = [](std::size_t i) { return u" at byte " + UIntToStr(static_cast<std::uint64_t>(i)); };
  switch (form) {
    case Form::utf8: {
      const std::size_t i = utf8Fault(p, n);
      if (i < n)
        throw EConvertError(u"the text is not valid UTF-8" + at(i) + u" (" + hexByte(p[i]) + u")" +
                            (declared.empty() ? String(u", and it declares no other encoding") : String()));
      return;
    }
    case Form::utf16le:
    case Form::utf16be: {
      if (n % 2) throw EConvertError(u"the text is not valid UTF-16: it ends in half a code unit");
      const bool little = form == Form::utf16le;
      std::size_t high = n;  // where a high surrogate waits for its low one
      for (std::size_t i = 0; i < n; i += 2) {
        const unsigned c = little ? p[i] | p[i + 1] << 8 : p[i] << 8 | p[i + 1];
        const bool isHigh = c >= 0xD800 && c <= 0xDBFF, isLow = c >= 0xDC00 && c <= 0xDFFF;
        if (isLow != (high < n))
          throw EConvertError(u"the text is not valid UTF-16: a lone surrogate" + at(isLow ? i : high));
        high = isHigh ? i : n;
      }
      if (high < n) throw EConvertError(u"the text is not valid UTF-16: a lone surrogate" + at(high));
      return;
    }
    case Form::utf32le:
    case Form::utf32be: {
      if (n % 4) throw EConvertError(u"the text is not valid UTF-32: it ends in part of a code unit");
      const bool little = form == Form::utf32le;
      for (std::size_t i = 0; i < n; i += 4) {
        const std::uint32_t c =
            little ? p[i] | p[i + 1] << 8 | p[i + 2] << 16 | static_cast<std::uint32_t>(p[i + 3]) << 24
                   : static_cast<std::uint32_t>(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
          throw EConvertError(u"the text is not valid UTF-32: a code unit that is no character" + at(i));
      }
      return;
    }
    case Form::cp1250:
    case Form::cp1252:
    case Form::ascii: {
      // The bytes that have no character in the code page.
      static const std::uint8_t none1250[] = {0x81, 0x83, 0x88, 0x90, 0x98};
      static const std::uint8_t none1252[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
      auto without = [&](std::uint8_t b) {
        if (form == Form::ascii) return b >= 0x80;
        const auto& none = form == Form::cp1250 ? none1250 : none1252;
        return std::find(std::begin(none), std::end(none), b) != std::end(none);
      };
      for (std::size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80 && without(p[i]))
          throw EConvertError(u"the text is declared " + name + u", which has no character for byte " +
                              hexByte(p[i]) + at(i));
      return;
    }
    case Form::latin1:
      return;
    case Form::unknown: {
      const String shown = u"\"" + xml::shortValue(name) + u"\"";
      const String lower = name.LowerCase();
      if (lower.Pos(u"utf-16") == 1 || lower.Pos(u"utf-32") == 1 || lower.Pos(u"ucs-") == 1)
        throw EConvertError(u"the text declares the encoding " + shown +
                            u" but is written in one byte per character, without its byte-order mark");
      throw EConvertError(u"the text declares the encoding " + shown +
                          u", which the XML reader does not read");
    }
  }
}

// How many elements of that name the entry's text opens ("<name" before a blank, "/" or ">"),
// in UTF-8 or either UTF-16 form: what a document that cannot be read holds, as far as it goes.
std::size_t entryElements(const TMemoryStream& s, const std::string& name) {
  const auto* p = static_cast<const std::uint8_t*>(s.GetMemory());
  const std::size_t n = static_cast<std::size_t>(s.Size);
  std::size_t most = 0;
  for (int width : {1, 2, 3}) {  // UTF-8, UTF-16LE, UTF-16BE
    const std::size_t unit = width == 1 ? 1 : 2, low = width == 3 ? 1 : 0;
    std::string text;  // the text's ASCII, one byte a unit
    text.reserve(n / unit);
    for (std::size_t i = 0; i + unit <= n; i += unit) {
      const bool ascii = unit == 1 || p[i + 1 - low] == 0;
      text += ascii ? static_cast<char>(p[i + low]) : '\x01';
    }
    std::size_t count = 0;
    const std::string open = "<" + name;
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
      const char next = at + open.size() < text.size() ? text[at + open.size()] : '\0';
      if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\r' || next == '\n') ++count;
    }
    most = std::max(most, count);
  }
  return most;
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
  viewerClosing = false;
  PluginLMFWriter writer(pluginId, u"Carbonet/");
  saveProjectData(writer);
}

bool Plugin::saveEntryContent(const std::u16string& entry, TStream& stream, String* reason) {
  auto fail = [&](const String& why) {
    if (reason) *reason = why;
    return false;
  };
  try {
    if (entry == kDataSheetEntry) return dataSheet.save(&stream) || fail(String());
    if (entry == kMapEntry) return moravelMap.save(&stream) || fail(String());
    if (entry == kExporterEntry) return saveObjectXml(exporter, stream) || fail(String());
  } catch (const Exception& e) {
    return fail(e.Message());
  } catch (const std::bad_alloc&) {
    return fail(getText("error.out_of_memory"));
  } catch (const std::exception& e) {
    return fail(String::fromUtf8(e.what()));
  } catch (...) {
  }
  return fail(String());
}

std::uint64_t Plugin::entryRevision(const std::u16string& entry) const {
  if (entry == kDataSheetEntry) return referenceDataRevision;
  if (entry == kMapEntry) return moravelMap.revision();
  return 0;
}

bool Plugin::changedByUser(const std::u16string& entry, const KeptEntry& kept,
                           const entry::PieceStream& content) const {
  if (entry != kExporterEntry) return entryRevision(entry) != kept.revision;
  return !content.holds(kept.loaded.data(), kept.loaded.size());
}

void Plugin::noteKeptEntriesContent() {
  for (auto& [entry, kept] : keptEntries) {
    kept.revision = entryRevision(entry);
    if (entry != kExporterEntry) continue;
    entry::PieceStream stream;
    kept.loaded.clear();
    if (saveEntryContent(entry, stream))
      stream.eachPiece([&](const Byte* p, std::size_t n) { kept.loaded.append(reinterpret_cast<const char*>(p), n); });
  }
}

namespace {
// The viewer's entries of the project being saved.
class ViewerEntrySink : public Plugin::EntrySink {
 public:
  explicit ViewerEntrySink(int pluginId) : pluginId_(pluginId) {}
  bool open(const char16_t* entry) override { return viewer::begin_write_lmf_v2(pluginId_, entry); }
  void write(const void* bytes, std::uint64_t count) override { viewer::write_lmf_v2(pluginId_, bytes, count); }

 private:
  int pluginId_;
};
}  // namespace

String Plugin::entryTooLarge(std::uint64_t bytes) const {
  return u"the entry holds " + UIntToStr(bytes) + u" bytes, and entries of " + UIntToStr(entrySizeLimit) +
         u" bytes or more are not read";
}

void Plugin::saveProjectData(LMFWriter&) {
  ViewerEntrySink sink(pluginId);
  std::vector<std::pair<String, String>> unsaved;
  std::vector<String> unreadable;
  writeEntries(sink, unsaved, true, &unreadable);
  if (!unreadable.empty()) {
    String text = getText("message.EntriesTooLargeToRead");
    for (const String& line : unreadable) text += u"\n" + xml::shortValue(line, kReasonLength);
    viewer::message_box(pluginId, name.c_str(), text.c_str(), kProjectWarningBox);
  }
  if (!unsaved.empty()) {
    String text = getText("message.CantSaveMVData");
    for (const auto& [entry, reason] : unsaved)
      text += u"\n" + xml::shortValue(reason.IsEmpty() ? entry : entry + u": " + reason, kReasonLength);
    viewer::message_box(pluginId, name.c_str(), text.c_str(), kErrorBox);
  } else {
    noteSavedState();
  }
}

void Plugin::writeEntries(EntrySink& sink, std::vector<std::pair<String, String>>& unsaved, bool viewersSave,
                          std::vector<String>* unreadable) {
  // An entry that the next load will not read (entrySizeLimit) is written all the same, as it is
  // all the project will have of its content, and named: in unreadable, else as not saved.
  auto checkSize = [&](const char16_t* entry, std::uint64_t bytes) {
    if (bytes < entrySizeLimit) return;
    if (unreadable)
      unreadable->push_back(String(entry) + u": " + entryTooLarge(bytes));
    else
      unsaved.push_back({entry, entryTooLarge(bytes)});
  };
  auto write = [&](const char16_t* entry, TMemoryStream& stream) {
    if (!sink.open(entry)) return;
    checkSize(entry, static_cast<std::uint64_t>(stream.Size));
    sink.write(stream.GetMemory(), static_cast<std::uint64_t>(stream.Size));
  };
  // The viewer appends each write to the entry it opened last: an entry goes piece by piece, so
  // its text is never held in one block, nor twice.
  auto writePieces = [&](const char16_t* entry, const entry::PieceStream& stream) {
    if (!sink.open(entry)) return;
    checkSize(entry, stream.bytes());
    stream.eachPiece([&](const Byte* p, std::size_t n) { sink.write(p, n); });
  };
  // An entry whose serialisation fails is left out rather than written empty, and named: the
  // project was not saved whole. One the load could not read whole is written as the project
  // held it until the user changes its content.
  for (const char16_t* entry : {kDataSheetEntry, kMapEntry, kExporterEntry}) {
    entry::PieceStream stream;
    String reason;
    const bool ok = saveEntryContent(entry, stream, &reason);
    auto kept = keptEntries.find(entry);
    if (kept != keptEntries.end()) {
      if (ok ? !changedByUser(entry, kept->second, stream)
             : entry != kExporterEntry && entryRevision(entry) == kept->second.revision) {
        write(entry, *kept->second.bytes);
        continue;
      }
      if (!ok) {
        // The user's change cannot be written (the report definition's content cannot be told
        // without it): the project keeps the entry as it held it, and the user is told.
        write(entry, *kept->second.bytes);
        const String asHeld = getText("message.EntrySavedAsHeld");
        unsaved.push_back({entry, reason.IsEmpty() ? asHeld : reason + u" " + asHeld});
        continue;
      }
      // Entries of the map that the load could not read go only when the user says so; else the
      // project keeps the map as it held it, and the changes stay for a later save.
      if (viewersSave && kept->second.unread > 0) {
        const String count = UIntToStr(static_cast<std::uint64_t>(kept->second.unread));
        const String question = fillIn(getText("message.SaveDropsUnreadEntries"), {count});
        if (viewer::message_box(pluginId, name.c_str(), question.c_str(), kDropQuestionBox) != kDropYes) {
          write(entry, *kept->second.bytes);
          unsaved.push_back({entry, getText("message.EntrySavedAsHeld")});
          continue;
        }
      }
      keptEntries.erase(kept);
    }
    if (ok) writePieces(entry, stream);
    else unsaved.push_back({entry, reason});
  }

  const String& path = dataSheet.ExcelPath;
  // The workbook as the import read it (or as the project held it): the reference data and the
  // attributions come from it. A workbook this session imported that is gone or changed on disk
  // since is told at the viewer's save.
  if (workbookCopy) {
    if (viewersSave && !path.IsEmpty() && path == importedWorkbookPath) {
      String text;
      try {
        TMemoryStream onDisk;
        onDisk.LoadFromFile(path);
        if (onDisk.Size != workbookCopy->Size ||
            std::memcmp(onDisk.GetMemory(), workbookCopy->GetMemory(), static_cast<std::size_t>(onDisk.Size)) != 0)
          text = fillIn(getText("message.WorkbookChanged"), {path});
      } catch (...) {
        text = String(u"Unable to read xlsx file: ") + path + u"\n" + getText("message.WorkbookKeptAsImported");
      }
      if (!text.IsEmpty()) viewer::message_box(pluginId, name.c_str(), text.c_str(), kProjectWarningBox);
    }
    workbookCopy->Position = 0;
    write(kWorkbookEntry, *workbookCopy);
  } else if (!path.IsEmpty() && path == importedWorkbookPath) {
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
    } else if (viewersSave) {
      String text = String(u"Unable to read xlsx file: ") + path;
      viewer::message_box(pluginId, name.c_str(), text.c_str(), kErrorBox);
    } else {
      unsaved.push_back({kWorkbookEntry, String(u"Unable to read xlsx file: ") + path});
    }
  }
}

// --- load ---

unsigned Plugin::loadProjectData(LMFReader& reader, const std::map<std::u16string, std::string>* from) {
  std::vector<EntryError> errors;
  unsigned replaced = elementWork;
  // The entry's bytes into a new stream `to`; null when the project has no such entry. A size the
  // viewer reports that the entry does not fill is an error, with the bytes there are in `to`.
  // The viewer tells an entry's size in 32 bits: a size of 0, or the most it can tell, may stand
  // for a longer entry, whose rest is read after it. An entry of entrySizeLimit bytes or more is
  // not read as data but kept whole for the next save; one that memory cannot hold is named with
  // what the next save will lack.
  auto tooLong = [&](std::uint64_t bytes) {
    return EStreamError(entryTooLarge(bytes) + u"; it is kept as it is for the next save");
  };
  auto readEntry = [&](const char16_t* entry, std::unique_ptr<TMemoryStream>& to, const std::function<void()>& opened = {}) {
    to.reset();
    if (from) {
      // The entries the plug-in kept itself, whole as they were written.
      auto kept = from->find(entry);
      if (kept == from->end()) return;
      if (opened) opened();
      to = std::make_unique<TMemoryStream>();
      to->SetSize(static_cast<std::int64_t>(kept->second.size()));
      if (!kept->second.empty()) std::memcpy(to->GetMemory(), kept->second.data(), kept->second.size());
      to->Position = 0;
      if (kept->second.size() >= entrySizeLimit) throw tooLong(kept->second.size());
      return;
    }
    if (!viewer::begin_read_lmf_v2(pluginId, entry)) return;
    if (opened) opened();
    const std::uint32_t size = reader.size();
    std::uint64_t got = 0;
    try {
      to = std::make_unique<TMemoryStream>();
      to->SetSize(size);
      got = size ? viewer::read_lmf_v2(pluginId, to->GetMemory(), size) : 0;
      if (got != size) {
        to->SetSize(static_cast<std::int64_t>(std::min<std::uint64_t>(got, size)));
        throw EStreamError(u"the entry holds " + UIntToStr(got) + u" of the " + UIntToStr(size) +
                           u" bytes its size gives");
      }
      if (size == 0 || size >= std::min<std::uint64_t>(entrySizeLimit, std::uint64_t(1) << 31) - 1) {
        constexpr std::uint64_t kPiece = 1 << 20;
        for (;;) {
          to->SetSize(static_cast<std::int64_t>(got + kPiece));
          const std::uint64_t n = viewer::read_lmf_v2(pluginId, static_cast<Byte*>(to->GetMemory()) + got, kPiece);
          got += std::min(n, kPiece);
          to->SetSize(static_cast<std::int64_t>(got));
          if (n == 0 || n > kPiece) break;
        }
      }
    } catch (const std::bad_alloc&) {
      to.reset();
      throw EOutOfMemory(u"there is not enough memory to read the entry (" + UIntToStr(std::max<std::uint64_t>(got, size)) +
                         u" bytes or more), so it cannot be kept either: the next save of the project will not hold it");
    }
    to->Position = 0;
    if (got >= entrySizeLimit) throw tooLong(got);
  };
  // The text of an XML entry is whole in the encoding the XML reader reads it in.
  auto checkText = [](const TMemoryStream& s) {
    checkEncoding(static_cast<const std::uint8_t*>(s.GetMemory()), static_cast<std::size_t>(s.Size));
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
      KeptEntry& kept = keptEntries[entry];
      if (std::u16string(entry) == kMapEntry) {
        const std::size_t held = entryElements(*s, "FirstParam");
        kept.unread = held > moravelMap.entries.size() ? held - moravelMap.entries.size() : 0;
      }
      kept.bytes = std::move(s);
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
        replaced |= referenceWork;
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
  // So is the report definition: a project's definition that cannot be read leaves what a new
  // project has, never the definition of the project before.
  xmlStep(
      kExporterEntry, [&](TMemoryStream& s) { loadObjectXml(exporter, s); },
      [&] {
        exporter.setNewDefinition();
        if (settings) applyReportSettings();
        replaced |= reportWork;
      });
  bool workbookRead = false, workbookAbsent = false;
  String workbookWarning;  // the value cells of the project's workbook that read as 0
  // The copy belongs to this project: none when it has no workbook, its bytes as they are even
  // when the import from them fails, so that the next save keeps them.
  workbookCopy.reset();
  step(kWorkbookEntry, [&] {
    readEntry(kWorkbookEntry, workbookCopy);
    workbookAbsent = !workbookCopy;
    if (!workbookCopy) return;
    replaced |= referenceWork;
    Import import(this, &dataSheet);
    import.importFromStream(workbookCopy.get());
    workbookCopy->Position = 0;
    workbookRead = true;
    if (!import.warning().IsEmpty()) workbookWarning = String(kWorkbookEntry) + u": " + import.warning();
  });

  // The property sets of the entries the map holds, also when some of its entries were damaged.
  const bool writeSets = !from && !Lmoptionsmanager::isOptionAbsent(use_geometry_cache);
  // Without the workbook the sets are not written: the user is told, with why.
  String noSets;
  if (writeSets && workbookAbsent && !moravelMap.entries.empty())
    noSets = fillIn(getText("message.NoWorkbookNoSets"), {UIntToStr(static_cast<std::uint64_t>(moravelMap.entries.size()))});
  if (writeSets && workbookRead) {
    step(kMapEntry, [&] {
      for (const auto& [id, e] : moravelMap.entries) {
        viewer::PropertyOperation op{};
        op.operation = 1;
        op.objectId = id;
        viewer::PropertyOperationValue set{};
        set.name = u"Carbonet";
        set.text = nullptr;
        int handle = viewer::add_del_or_change_property(pluginId, &op, &set);
        moravelMap.eachProperty(e, true,
                                [&](const char16_t* propertyName, bool isNumber, const char16_t* text,
                                    double number, const char* unit) {
                                  viewer::PropertyOperation o{};
                                  o.operation = 2;
                                  o.objectId = id;
                                  o.setHandle = handle;
                                  viewer::PropertyOperationValue v{};
                                  v.name = propertyName;
                                  v.type = isNumber ? 1 : 0;
                                  v.text = text;
                                  v.number = number;
                                  v.unit = unit;
                                  viewer::add_del_or_change_property(pluginId, &o, &v);
                                });
      }
    });
  }

  // The values read as 0 first; what could not be read at all stays the last word.
  if (!workbookWarning.IsEmpty()) viewer::message_box(pluginId, name.c_str(), workbookWarning.c_str(), kProjectWarningBox);
  if (!noSets.IsEmpty()) viewer::message_box(pluginId, name.c_str(), noSets.c_str(), kProjectWarningBox);
  if (!errors.empty()) {
    String text = getText("message.CantReadMVData");
    for (const EntryError& e : errors) {
      // A reason that starts with the entry's name names it already.
      const bool named = e.reason.str().rfind(e.entry.str(), 0) == 0;
      String line = named ? e.reason : e.reason.IsEmpty() ? e.entry : e.entry + u": " + e.reason;
      // The readers quote short prefixes of bad values; a reason from elsewhere that quotes a
      // whole one is cut all the same.
      line = xml::shortValue(line, kReasonLength);
      text += u"\n" + line;
    }
    viewer::message_box(pluginId, name.c_str(), text.c_str(), kErrorBox);
  }
  noteKeptEntriesContent();
  return replaced;
}
