// The user's work that the project does not hold yet, kept through an unload of the plug-in:
// the unload writes the entries a save would write into a file of the per-user data folder, and
// the next load with the same model open reads them in place of the project's.
#include <SysUtils.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "model/property_iterator.h"
#include "model/xml_entry.h"
#include "shell/helpers.h"
#include "shell/plugin/plugin.h"
#include "shell/viewer_functions.h"

namespace {

constexpr const char* kMagic = "CARBONET UNSAVED WORK 1\n";
constexpr int kInformationBox = 64, kWarningBox = 48, kKeptWorkQuestion = 36, kAnswerYes = 6;

// The entries into memory.
class MemorySink : public Plugin::EntrySink {
 public:
  bool open(const char16_t* entry) override {
    current_ = &entries[entry];
    current_->clear();
    return true;
  }
  void write(const void* bytes, std::uint64_t count) override {
    current_->append(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
  }
  std::map<std::u16string, std::string> entries;

 private:
  std::string* current_ = nullptr;
};

struct KeptWork {
  String model, importedWorkbook;
  unsigned work = 0;
  // Elements whose property sets the viewer showed: while it shows them still, the model was not
  // opened again meanwhile (which would have dropped the work).
  std::vector<viewer::ObjectId> shown;
  // The plug-in's entries in the project the viewer held at the unload: the work was made over
  // them, and replaces other ones only when the user says so.
  std::string project;
  std::map<std::u16string, std::string> entries;
};

// A fingerprint of the plug-in's entries in the project the viewer has loaded (none without one).
std::string projectFingerprint(int pluginId) {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&](const void* bytes, std::size_t n) {
    for (const unsigned char* b = static_cast<const unsigned char*>(bytes); n--; ++b)
      h = (h ^ *b) * 1099511628211ull;
  };
  std::vector<char> piece(1 << 20);
  for (const char16_t* entry : {Plugin::kDataSheetEntry, Plugin::kMapEntry, Plugin::kExporterEntry, Plugin::kWorkbookEntry}) {
    mix(entry, std::char_traits<char16_t>::length(entry) * sizeof(char16_t));
    std::uint64_t size = 0;
    if (viewer::begin_read_lmf_v2(pluginId, entry)) {
      for (;;) {
        const std::uint64_t n = viewer::read_lmf_v2(pluginId, piece.data(), piece.size());
        if (n == 0 || n > piece.size()) break;
        mix(piece.data(), static_cast<std::size_t>(n));
        size += n;
      }
      ++size;  // an empty entry differs from a missing one
    }
    mix(&size, sizeof size);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

constexpr std::size_t kShownElements = 64;

std::string encode(const KeptWork& k) {
  std::string out = kMagic;
  out += "model " + k.model.toUtf8() + "\n";
  out += "imported " + k.importedWorkbook.toUtf8() + "\n";
  out += "work " + std::to_string(k.work) + "\n";
  out += "shown";
  for (viewer::ObjectId id : k.shown) out += " " + std::to_string(id);
  out += "\n";
  out += "project " + k.project + "\n";
  for (const auto& [name, bytes] : k.entries) {
    out += "entry " + std::to_string(bytes.size()) + " " + String(name).toUtf8() + "\n";
    out += bytes;
    out += "\n";
  }
  out += "end\n";
  return out;
}

// False for a file that is not whole in the form encode writes.
bool decode(const std::string& in, KeptWork& k) {
  std::size_t at = 0;
  auto line = [&](std::string& text) {
    const std::size_t end = in.find('\n', at);
    if (end == std::string::npos) return false;
    text = in.substr(at, end - at);
    at = end + 1;
    return true;
  };
  auto field = [&](const char* name, std::string& value) {
    std::string text;
    const std::string prefix = std::string(name) + " ";
    if (!line(text) || text.rfind(prefix, 0) != 0) return false;
    value = text.substr(prefix.size());
    return true;
  };
  if (in.rfind(kMagic, 0) != 0) return false;
  at = std::strlen(kMagic);
  std::string model, imported, work, shown, project;
  if (!field("model", model) || !field("imported", imported) || !field("work", work)) return false;
  if (!line(shown) || shown.rfind("shown", 0) != 0) return false;
  for (std::size_t i = 5; i < shown.size();) {
    if (shown[i] != ' ') return false;
    const std::size_t end = std::min(shown.find(' ', i + 1), shown.size());
    const std::string digits = shown.substr(i + 1, end - i - 1);
    if (digits.empty() || digits.size() > 20 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    k.shown.push_back(std::strtoull(digits.c_str(), nullptr, 10));
    i = end;
  }
  if (!field("project", project)) return false;
  k.project = project;
  k.model = String::fromUtf8(model);
  k.importedWorkbook = String::fromUtf8(imported);
  k.work = static_cast<unsigned>(std::strtoul(work.c_str(), nullptr, 10));
  for (;;) {
    std::string text;
    if (!line(text)) return false;
    if (text == "end") return at == in.size();
    if (text.rfind("entry ", 0) != 0) return false;
    const std::size_t blank = text.find(' ', 6);
    if (blank == std::string::npos) return false;
    const std::string digits = text.substr(6, blank - 6);
    if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::uint64_t size = std::stoull(digits);
    // The size is checked against what the file holds before anything is taken.
    if (size >= in.size() - at) return false;
    k.entries[String::fromUtf8(text.substr(blank + 1)).str()] = in.substr(at, static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(size);
    if (in[at++] != '\n') return false;
  }
}

// The file's folders, made where missing.
void makeFolders(const String& file) {
  const std::u16string& path = file.str();
  for (std::size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
}

// Writes the bytes through a temporary file beside it, renamed into place once read back whole;
// the reason when that fails.
bool writeFile(const String& path, const std::string& bytes, String& reason) {
  makeFolders(path);
  const String temporary = path + u".tmp";
  auto fail = [&](DWORD error) {
    reason = systemErrorText(error);
    DeleteFileW(temporary.c_str());
    return false;
  };
  HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(GetLastError());
  for (std::size_t done = 0; done < bytes.size();) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 24));
    DWORD put = 0;
    if (!WriteFile(h, bytes.data() + done, part, &put, nullptr) || put == 0) {
      const DWORD error = GetLastError();
      CloseHandle(h);
      return fail(error ? error : ERROR_DISK_FULL);
    }
    done += put;
  }
  const bool flushed = FlushFileBuffers(h);
  const DWORD flushError = GetLastError();
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(h, &size);
  CloseHandle(h);
  if (!flushed) return fail(flushError);
  if (!sized || static_cast<std::uint64_t>(size.QuadPart) != bytes.size()) return fail(ERROR_DISK_FULL);
  if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return fail(GetLastError());
  return true;
}

// The file's bytes; false when there is none or it cannot be read.
bool readFile(const String& path, std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= 0 &&
            static_cast<std::uint64_t>(size.QuadPart) < bytes.max_size();
  if (ok) {
    try {
      bytes.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  for (std::size_t done = 0; ok && done < bytes.size();) {
    DWORD got = 0;
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 24));
    ok = ReadFile(h, &bytes[done], part, &got, nullptr) && got > 0;
    done += got;
  }
  CloseHandle(h);
  return ok;
}

// Whether the viewer shows the element's property set of the plug-in.
bool showsSet(int pluginId, viewer::ObjectId id) {
  property::FastIterator properties(pluginId);
  properties.load(id);
  for (properties.first(); !properties.atEnd(); properties.next())
    if (std::u16string_view(properties.currentSetName()) == u"Carbonet") return true;
  return false;
}

}  // namespace

void Plugin::noteSavedState() {
  savedMapRevision = moravelMap.revision();
  savedReferenceRevision = referenceDataRevision;
  savedReport.clear();
  entry::PieceStream stream;
  if (saveEntryContent(kExporterEntry, stream))
    stream.eachPiece([&](const Byte* p, std::size_t n) { savedReport.append(reinterpret_cast<const char*>(p), n); });
  restoredWork = 0;
}

unsigned Plugin::unsavedWork() {
  unsigned work = restoredWork;
  if (moravelMap.revision() != savedMapRevision) work |= elementWork;
  if (referenceDataRevision != savedReferenceRevision) work |= referenceWork;
  entry::PieceStream stream;
  if (!saveEntryContent(kExporterEntry, stream) || !stream.holds(savedReport.data(), savedReport.size()))
    work |= reportWork;
  return work;
}

String Plugin::workText(unsigned work) {
  String what;
  const std::pair<Work, const char*> kinds[] = {{elementWork, "text.WorkElements"},
                                                {referenceWork, "text.WorkReferenceData"},
                                                {reportWork, "text.WorkReport"}};
  for (const auto& [kind, key] : kinds)
    if (work & kind) what += (what.IsEmpty() ? String() : String(u", ")) + getText(key);
  return what;
}

void Plugin::onMainFormClose() { viewerClosing = true; }

void Plugin::keepUnsavedWork() {
  // The viewer's end asks about the project itself; nothing of a model that is gone is kept.
  // A file kept before stands for no work now.
  DeleteFileW(unsavedWorkFile().c_str());
  if (viewerClosing) return;
  const unsigned work = unsavedWork();
  if (!work) return;
  const bool open = modelOpen();
  KeptWork kept;
  kept.model = open ? loadedModelPath() : String();
  kept.importedWorkbook = importedWorkbookPath;
  kept.work = work;
  if (open) {
    // Elements spread over the map, its last one among them, of those that show their set.
    const std::size_t n = moravelMap.entries.size(), step = std::max<std::size_t>(1, n / (4 * kShownElements));
    std::size_t i = 0;
    for (auto e = moravelMap.entries.rbegin(); e != moravelMap.entries.rend() && kept.shown.size() < kShownElements; ++e)
      if (i++ % step == 0 && showsSet(pluginId, e->first)) kept.shown.push_back(e->first);
  }
  String reason;
  bool whole = false;
  try {
    kept.project = projectFingerprint(pluginId);
    MemorySink sink;
    std::vector<std::pair<String, String>> unsaved;
    writeEntries(sink, unsaved, false);
    kept.entries = std::move(sink.entries);
    for (const auto& [entry, why] : unsaved)
      reason += (reason.IsEmpty() ? String() : String(u"; ")) + (why.IsEmpty() ? entry : entry + u": " + why);
    whole = unsaved.empty() && writeFile(unsavedWorkFile(), encode(kept), reason);
  } catch (const std::bad_alloc&) {
    reason = getText("error.out_of_memory");
  } catch (const Exception& e) {
    reason = e.Message();
  }
  if (!whole) DeleteFileW(unsavedWorkFile().c_str());
  const String what = workText(work);
  const String text = !whole  ? fillIn(getText("message.WorkNotKept"), {what, xml::shortValue(reason, 1000)})
                      : open ? fillIn(getText("message.WorkKept"), {what, kept.model})
                             : fillIn(getText("message.WorkKeptWithoutModel"), {what});
  viewer::message_box(pluginId, name.c_str(), text.c_str(), whole ? kInformationBox : kWarningBox);
}

bool Plugin::restoreUnsavedWork(const String& model) {
  const String file = unsavedWorkFile();
  std::string bytes;
  if (!readFile(file, bytes)) return false;
  // The kept work is read once: a later load, with this model or another, starts afresh.
  DeleteFileW(file.c_str());
  KeptWork kept;
  if (!decode(bytes, kept)) {
    viewer::message_box(pluginId, name.c_str(), fillIn(getText("message.KeptWorkUnreadable"), {file}).c_str(), kWarningBox);
    return false;
  }
  // Work that does not come back is dropped with a word.
  auto dropped = [&](const char* key, std::initializer_list<String> values) {
    viewer::message_box(pluginId, name.c_str(), fillIn(getText(key), values).c_str(), kWarningBox);
    return false;
  };
  auto named = [&](const String& path) { return path.IsEmpty() ? getText("text.NoModel") : path; };
  if (kept.model != model)
    return dropped("message.KeptWorkDropped", {named(kept.model), workText(kept.work), named(model)});
  for (viewer::ObjectId id : kept.shown)
    if (!showsSet(pluginId, id))
      return dropped("message.KeptWorkModelReopened", {kept.model, workText(kept.work)});
  // The project holds other entries than those the work was made over (saved by someone else,
  // or replaced, while the plug-in was not loaded): they are replaced only when the user says so.
  if (projectFingerprint(pluginId) != kept.project &&
      viewer::message_box(
          pluginId, name.c_str(),
          fillIn(getText("message.KeptWorkProjectChanged"), {model, workText(kept.work)}).c_str(),
          kKeptWorkQuestion) != kAnswerYes)
    return false;
  if (!model.IsEmpty()) readModelElements();
  moravelMap.entries.clear();
  keptEntries.clear();
  PluginLMFReader reader(pluginId, u"Carbonet/");
  loadProjectData(reader, &kept.entries);
  importedWorkbookPath = kept.importedWorkbook;
  if (!model.IsEmpty()) {
    collectModelProperties();
    dataModel = model;
  }
  noteSavedState();
  restoredWork = kept.work;
  // The viewer asks to save the work it got back, as it would have before the unload.
  if (!model.IsEmpty()) viewer::need_save_lmf(pluginId, true);
  return true;
}
