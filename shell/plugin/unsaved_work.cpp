// The user's work that the project does not hold yet, kept through an unload of the plug-in:
// the unload writes the entries a save would write into a file of the per-user data folder, and
// the next load with the same model open reads them in place of the project's.
#include <SysUtils.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/base/files.h"
#include "model/property_iterator.h"
#include "model/xml_entry.h"
#include "shell/helpers.h"
#include "shell/plugin/plugin.h"
#include "shell/viewer_functions.h"

namespace {

constexpr const char* kKeptMagic = "CARBONET UNSAVED WORK 2\n";
// The form before the work was kept for the model and the viewer: one file for the user.
constexpr const char* kKeptMagicFirst = "CARBONET UNSAVED WORK 1\n";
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
  // What the model is, whatever its file is named (see modelIdentity); empty in a file of the
  // first form, which names the model by its path alone.
  std::string identity;
  unsigned work = 0;
  // Elements whose property sets the viewer showed: while it shows them still, the model was not
  // opened again meanwhile.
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
  std::string out = kKeptMagic;
  out += "model " + k.model.toUtf8() + "\n";
  out += "identity " + k.identity + "\n";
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
  const bool first = in.rfind(kKeptMagicFirst, 0) == 0;
  if (!first && in.rfind(kKeptMagic, 0) != 0) return false;
  at = std::strlen(kKeptMagic);
  std::string model, identity, imported, work, shown, project;
  if (!field("model", model) || (!first && (!field("identity", identity) || identity.empty())) ||
      !field("imported", imported) || !field("work", work))
    return false;
  k.identity = identity;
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

// The file's folders, made where missing; the error of the first one that could not be made.
DWORD makeFolders(const String& file) {
  const std::u16string& path = file.str();
  DWORD error = 0;
  for (std::size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
    if (!CreateDirectoryW(path.substr(0, at).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS && !error)
      error = GetLastError();
  return error;
}

// Writes the bytes through a temporary file beside it, renamed into place once read back whole;
// the reason when that fails.
bool writeFile(const String& path, const std::string& bytes, String& reason) {
  const DWORD folderError = makeFolders(path);
  const String temporary = path + u".tmp";
  auto fail = [&](DWORD error) {
    reason = systemErrorText(error);
    DeleteFileW(temporary.c_str());
    return false;
  };
  HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return fail(error == ERROR_PATH_NOT_FOUND && folderError ? folderError : error);
  }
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
  if (!replaceWithFlushed(temporary.c_str(), path.c_str())) return fail(GetLastError());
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

// What the open model is, whatever the file the viewer has it from is named (a model saved as a
// project, a project saved under another name): a hash of its objects' ids and link identifiers;
// "none" without a model.
std::string modelIdentity(int pluginId, bool open) {
  if (!open) return "none";
  const std::vector<viewer::ObjectId>& ids = objects::modelInfo.objectIds;
  std::vector<viewer::ObjectInfo2> infos(ids.size());
  if (!ids.empty()) viewer::get_object_info2(pluginId, ids.data(), infos.data(), static_cast<int>(ids.size()));
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&](const void* bytes, std::size_t n) {
    for (const unsigned char* b = static_cast<const unsigned char*>(bytes); n--; ++b) h = (h ^ *b) * 1099511628211ull;
  };
  for (std::size_t i = 0; i < ids.size(); ++i) {
    mix(&ids[i], sizeof ids[i]);
    const WCHAR* link = infos[i].linkId ? infos[i].linkId : u"";
    mix(link, (std::char_traits<char16_t>::length(link) + 1) * sizeof(char16_t));
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The viewer process that keeps work: its id and its start (its id alone may be another
// process's later).
struct Keeper {
  DWORD process = 0;
  std::uint64_t started = 0;
  bool operator==(const Keeper& o) const { return process == o.process && started == o.started; }
};

std::uint64_t value(const FILETIME& t) { return static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

const Keeper& thisViewer() {
  static const Keeper self = [] {
    Keeper k;
    k.process = GetCurrentProcessId();
    FILETIME created{}, ended{}, kernel{}, user{};
    if (GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) k.started = value(created);
    return k;
  }();
  return self;
}

// Whether the viewer that kept work still runs. One that cannot be asked counts as running: its
// work is not taken from it.
bool runs(const Keeper& k) {
  if (k == thisViewer()) return true;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, k.process);
  if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;
  FILETIME created{}, ended{}, kernel{}, user{};
  DWORD code = 0;
  const bool same = GetProcessTimes(h, &created, &ended, &kernel, &user) && value(created) == k.started;
  const bool running = same && GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
}

String keptFileName(const std::string& identity, const Keeper& k) {
  return String::fromUtf8(identity + " " + std::to_string(k.process) + " " + std::to_string(k.started) + ".dat");
}

// The kept files of the model's identity in the folder, with their keepers: this viewer's first.
std::vector<std::pair<String, Keeper>> keptFiles(const String& folder, const std::string& identity) {
  std::vector<std::pair<String, Keeper>> files;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + String::fromUtf8(identity + " *.dat")).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    const std::string name = String(found.cFileName).toUtf8();
    Keeper k;
    unsigned long long process = 0, started = 0;
    char rest = 0;
    const std::string format = identity + " %llu %llu.da%c";
    if (std::sscanf(name.c_str(), format.c_str(), &process, &started, &rest) != 3 || rest != 't' ||
        name != keptFileName(identity, Keeper{static_cast<DWORD>(process), started}).toUtf8())
      continue;
    k.process = static_cast<DWORD>(process);
    k.started = started;
    files.emplace_back(folder + String(found.cFileName), k);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::stable_partition(files.begin(), files.end(), [](const auto& f) { return f.second == thisViewer(); });
  return files;
}

}  // namespace

std::string Plugin::reportContent() {
  std::string content;
  entry::PieceStream stream;
  if (saveEntryContent(kExporterEntry, stream))
    stream.eachPiece([&](const Byte* p, std::size_t n) { content.append(reinterpret_cast<const char*>(p), n); });
  return content;
}

void Plugin::noteSavedState(unsigned kinds) {
  if (kinds & elementWork) savedMapRevision = moravelMap.revision();
  if (kinds & referenceWork) savedReferenceRevision = referenceDataRevision;
  if (kinds & reportWork) savedReport = reportContent();
  restoredWork &= ~kinds;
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

void Plugin::onMainFormClose() {
  viewerClosing = true;
  closingMapRevision = moravelMap.revision();
  closingReferenceRevision = referenceDataRevision;
  closingReport = reportContent();
}

void Plugin::keepUnsavedWork() {
  keptAtUnload = String();
  // The viewer's end asks about the project itself. A close that the user cancelled is told by
  // a change of the work since.
  if (viewerClosing && moravelMap.revision() == closingMapRevision &&
      referenceDataRevision == closingReferenceRevision && reportContent() == closingReport)
    return;
  const unsigned work = unsavedWork();
  if (!work) return;
  const bool open = modelOpen();
  const std::string identity = modelIdentity(pluginId, open);
  const String file = keptWorkFolder() + keptFileName(identity, thisViewer());
  KeptWork kept;
  kept.model = open ? loadedModelPath() : String();
  kept.identity = identity;
  kept.importedWorkbook = importedWorkbookPath;
  kept.work = work;
  if (open) {
    // Elements spread over the map, its last one among them, of those that show their set.
    const std::size_t n = moravelMap.entries.size(), step = std::max<std::size_t>(1, n / (4 * kShownElements));
    std::size_t i = 0;
    for (auto e = moravelMap.entries.rbegin(); e != moravelMap.entries.rend() && kept.shown.size() < kShownElements; ++e)
      if (i++ % step == 0 && showsSet(pluginId, e->first)) kept.shown.push_back(e->first);
  }
  // What cannot be kept (the imported workbook gone from its place) is named; the rest is kept,
  // as a save writes the rest.
  String reason, missing;
  bool written = false;
  try {
    kept.project = projectFingerprint(pluginId);
    MemorySink sink;
    std::vector<std::pair<String, String>> unsaved;
    writeEntries(sink, unsaved, false);
    kept.entries = std::move(sink.entries);
    for (const auto& [entry, why] : unsaved)
      missing += (missing.IsEmpty() ? String() : String(u"; ")) + (why.IsEmpty() ? entry : entry + u": " + why);
    written = writeFile(file, encode(kept), reason);
  } catch (const std::bad_alloc&) {
    reason = getText("error.out_of_memory");
  } catch (const Exception& e) {
    reason = e.Message();
  }
  if (written) keptAtUnload = file;
  const String what = workText(work);
  String text = !written ? fillIn(getText("message.WorkNotKept"),
                                  {what, xml::shortValue(missing.IsEmpty() ? reason : missing + u"; " + reason, 1000)})
                : open  ? fillIn(getText("message.WorkKept"), {what, kept.model})
                        : fillIn(getText("message.WorkKeptWithoutModel"), {what});
  if (written && !missing.IsEmpty())
    text += u" " + fillIn(getText("message.WorkPartNotKept"), {xml::shortValue(missing, 1000)});
  viewer::message_box(pluginId, name.c_str(), text.c_str(), written && missing.IsEmpty() ? kInformationBox : kWarningBox);
}

unsigned Plugin::takeKeptWork(const String& model) {
  // The model's identity is read only when there is kept work at all.
  const String first = userDataFolder + u"unsaved work.dat";
  WIN32_FIND_DATAW found{};
  const HANDLE any = FindFirstFileW((keptWorkFolder() + u"*.dat").c_str(), &found);
  if (any != INVALID_HANDLE_VALUE) FindClose(any);
  else if (GetFileAttributesW(first.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  const std::string identity = modelIdentity(pluginId, !model.IsEmpty());
  // A kept file given back or dropped goes, so that it comes back no more: deleted, else (a
  // read-only file) renamed out of the way; the user is told when neither can be done.
  auto removeKeptFile = [&](const String& file) {
    if (DeleteFileW(file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
    const String aside = file + u".given";
    DeleteFileW(aside.c_str());
    if (MoveFileExW(file.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    const String text = fillIn(getText("message.KeptWorkNotRemoved"), {file, systemErrorText(GetLastError())});
    viewer::message_box(pluginId, name.c_str(), text.c_str(), kWarningBox);
  };
  String file;
  std::string bytes;
  for (const auto& [candidate, keeper] : keptFiles(keptWorkFolder(), identity)) {
    // Another viewer that still runs gives its work back itself.
    if (!(keeper == thisViewer()) && runs(keeper)) continue;
    if (readFile(candidate, bytes)) {
      file = candidate;
      break;
    }
  }
  // The one file of the form before, for the model of its path.
  if (file.IsEmpty() && readFile(first, bytes)) file = first;
  if (file.IsEmpty()) return 0;
  KeptWork kept;
  if (!decode(bytes, kept)) {
    viewer::message_box(pluginId, name.c_str(), fillIn(getText("message.KeptWorkUnreadable"), {file}).c_str(), kWarningBox);
    removeKeptFile(file);
    keptWorkDropped = true;
    return 0;
  }
  if (kept.identity.empty() && kept.model != model) return 0;
  bytes = std::string();
  // Whether the viewer shows the property sets of the work still (the model was not opened
  // again since the unload).
  bool reopened = false;
  for (viewer::ObjectId id : kept.shown)
    if (!reopened && !showsSet(pluginId, id)) reopened = true;
  // The project holds other entries than those the work was made over (saved by someone else,
  // or replaced, while the plug-in was not loaded): they are replaced only when the user says so.
  if (projectFingerprint(pluginId) != kept.project &&
      viewer::message_box(
          pluginId, name.c_str(),
          fillIn(getText("message.KeptWorkProjectChanged"), {model, workText(kept.work)}).c_str(),
          kKeptWorkQuestion) != kAnswerYes) {
    removeKeptFile(file);
    keptWorkDropped = true;
    return 0;
  }
  moravelMap.entries.clear();
  keptEntries.clear();
  PluginLMFReader reader(pluginId, u"Carbonet/");
  loadProjectData(reader, &kept.entries);
  kept.entries.clear();
  importedWorkbookPath = kept.importedWorkbook;
  if (!model.IsEmpty()) {
    // A model opened again shows none of the work's property sets: they are written as the
    // viewer showed them at the unload.
    if (reopened)
      for (const auto& [id, e] : moravelMap.entries) moravelMap.rewriteProperties(id);
    collectModelProperties();
    dataModel = model;
  }
  noteSavedState();
  restoredWork = kept.work;
  removeKeptFile(file);
  // The viewer asks to save the work it got back, as it would have before the unload.
  if (!model.IsEmpty()) viewer::need_save_lmf(pluginId, true);
  return kept.work;
}

void Plugin::forgetSetsOfDroppedWork() {
  if (!keptWorkDropped) return;
  keptWorkDropped = false;
  for (viewer::ObjectId id : objects::modelInfo.objectIds)
    if (!moravelMap.find(id) && showsSet(pluginId, id)) {
      viewer::PropertyTarget target{id, u"Carbonet", nullptr};
      viewer::delete_object_property_or_set(pluginId, &target);
    }
}
