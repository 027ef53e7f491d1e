// The user's work that the project does not hold yet, kept through an unload of the plug-in:
// the unload writes the entries a save would write into a file of the per-user data folder, with
// the facts of where it belongs (the file open then, that file's model, when, which viewer, and
// whether the viewer's close had begun). A later load gives it back without a question only on
// that file with that model; elsewhere the user is asked with the facts named.
#include <SysUtils.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "model/property_iterator.h"
#include "model/xml_entry.h"
#include "shell/helpers.h"
#include "shell/plugin/plugin.h"
#include "shell/viewer_functions.h"

namespace {

constexpr const char* kKeptMagic = "CARBONET UNSAVED WORK 3\n";
// The form before the file held where and when the work was kept.
constexpr const char* kKeptMagicSecond = "CARBONET UNSAVED WORK 2\n";
// The form before the work was kept for the model and the viewer: one file for the user.
constexpr const char* kKeptMagicFirst = "CARBONET UNSAVED WORK 1\n";
constexpr int kInformationBox = 64, kWarningBox = 48, kKeptWorkQuestion = 36, kAnswerYes = 6;
// What of a kept file is read to tell where it belongs, before the whole of it is read.
constexpr std::size_t kHeaderBytes = 1 << 18;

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
  // The file the viewer had open (none without one) and what model it held, whatever the file is
  // named (see modelIdentity); the identity is empty in a file of the first form, which names
  // the model by its path alone.
  String model, importedWorkbook;
  std::string identity;
  // When it was kept, as the user reads it; whether the viewer's close event had come before
  // the unload (with no load or model load since).
  String when;
  bool closing = false;
  unsigned work = 0;
  // Elements whose property sets the viewer showed: while it shows them still, the model was not
  // opened again meanwhile.
  std::vector<viewer::ObjectId> shown;
  // The plug-in's entries in the project the viewer held at the unload: the work was made over
  // them, and replaces other ones only when the user says so.
  std::string project;
  // The link identifiers of the attributed elements, by which a revised model's elements are
  // found again.
  std::map<viewer::ObjectId, std::u16string> links;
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
  out += "kept " + k.when.toUtf8() + "\n";
  out += std::string("closing ") + (k.closing ? "1" : "0") + "\n";
  out += "imported " + k.importedWorkbook.toUtf8() + "\n";
  out += "work " + std::to_string(k.work) + "\n";
  out += "shown";
  for (viewer::ObjectId id : k.shown) out += " " + std::to_string(id);
  out += "\n";
  out += "project " + k.project + "\n";
  out += "links " + std::to_string(k.links.size()) + "\n";
  for (const auto& [id, link] : k.links) {
    const std::string text = String(link).toUtf8();
    out += std::to_string(id) + " " + std::to_string(text.size()) + " " + text + "\n";
  }
  for (const auto& [name, bytes] : k.entries) {
    out += "entry " + std::to_string(bytes.size()) + " " + String(name).toUtf8() + "\n";
    out += bytes;
    out += "\n";
  }
  out += "end\n";
  return out;
}

bool digitsOnly(const std::string& text, std::size_t most) {
  return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string::npos;
}

// False for a file that is not whole in the form encode writes; with headerOnly, for one whose
// lines up to its project's fingerprint are not.
bool decode(const std::string& in, KeptWork& k, bool headerOnly = false) {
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
  const int form = in.rfind(kKeptMagic, 0) == 0 ? 3 : in.rfind(kKeptMagicSecond, 0) == 0 ? 2
                   : in.rfind(kKeptMagicFirst, 0) == 0                                     ? 1
                                                                                            : 0;
  if (!form) return false;
  at = std::strlen(kKeptMagic);
  std::string model, identity, when, closing, imported, work, shown, project, links;
  if (!field("model", model) || (form > 1 && (!field("identity", identity) || identity.empty())) ||
      (form > 2 && (!field("kept", when) || !field("closing", closing) || (closing != "0" && closing != "1"))) ||
      !field("imported", imported) || !field("work", work))
    return false;
  k.identity = identity;
  k.when = String::fromUtf8(when);
  k.closing = closing == "1";
  if (!line(shown) || shown.rfind("shown", 0) != 0) return false;
  k.shown.clear();
  for (std::size_t i = 5; i < shown.size();) {
    if (shown[i] != ' ') return false;
    const std::size_t end = std::min(shown.find(' ', i + 1), shown.size());
    const std::string digits = shown.substr(i + 1, end - i - 1);
    if (!digitsOnly(digits, 20)) return false;
    k.shown.push_back(std::strtoull(digits.c_str(), nullptr, 10));
    i = end;
  }
  if (!field("project", project)) return false;
  k.project = project;
  k.model = String::fromUtf8(model);
  k.importedWorkbook = String::fromUtf8(imported);
  k.work = static_cast<unsigned>(std::strtoul(work.c_str(), nullptr, 10));
  if (headerOnly) return true;
  if (form > 2) {
    if (!field("links", links) || !digitsOnly(links, 19)) return false;
    for (std::uint64_t n = std::stoull(links); n--;) {
      const std::size_t blank = in.find(' ', at), second = blank == std::string::npos ? blank : in.find(' ', blank + 1);
      if (second == std::string::npos) return false;
      const std::string id = in.substr(at, blank - at), size = in.substr(blank + 1, second - blank - 1);
      if (!digitsOnly(id, 20) || !digitsOnly(size, 19)) return false;
      const std::uint64_t length = std::stoull(size);
      at = second + 1;
      if (length >= in.size() - at || in[at + length] != '\n') return false;
      k.links[std::strtoull(id.c_str(), nullptr, 10)] = String::fromUtf8(in.substr(at, length)).str();
      at += length + 1;
    }
  }
  for (;;) {
    std::string text;
    if (!line(text)) return false;
    if (text == "end") return at == in.size();
    if (text.rfind("entry ", 0) != 0) return false;
    const std::size_t blank = text.find(' ', 6);
    if (blank == std::string::npos) return false;
    const std::string digits = text.substr(6, blank - 6);
    if (!digitsOnly(digits, 19)) return false;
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
  // Never over another file: older work that still waits there stays. The file is flushed above;
  // the move is written through.
  if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) return fail(GetLastError());
  return true;
}

// The file's bytes, at most `most` of them; false with the system's error when there is none or
// it cannot be read.
bool readFile(const String& path, std::string& bytes, DWORD& error, std::size_t most = std::string::npos) {
  error = 0;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= 0 &&
            static_cast<std::uint64_t>(size.QuadPart) < bytes.max_size();
  if (ok) {
    try {
      bytes.resize(std::min(static_cast<std::size_t>(size.QuadPart), most));
    } catch (const std::bad_alloc&) {
      ok = false;
      error = ERROR_NOT_ENOUGH_MEMORY;
    }
  }
  for (std::size_t done = 0; ok && done < bytes.size();) {
    DWORD got = 0;
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 24));
    ok = ReadFile(h, &bytes[done], part, &got, nullptr) && got > 0;
    if (!ok) error = GetLastError() ? GetLastError() : ERROR_HANDLE_EOF;
    done += got;
  }
  CloseHandle(h);
  return ok;
}

bool exists(const String& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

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
// "none" without a model. links, when given, gets each object's link identifier, in the order of
// the model's ids.
std::string modelIdentity(int pluginId, bool open, std::vector<std::u16string>* links = nullptr) {
  if (!open) return "none";
  const std::vector<viewer::ObjectId>& ids = objects::modelInfo.objectIds;
  std::vector<viewer::ObjectInfo2> infos(ids.size());
  if (!ids.empty()) viewer::get_object_info2(pluginId, ids.data(), infos.data(), static_cast<int>(ids.size()));
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&](const void* bytes, std::size_t n) {
    for (const unsigned char* b = static_cast<const unsigned char*>(bytes); n--; ++b) h = (h ^ *b) * 1099511628211ull;
  };
  if (links) links->resize(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    mix(&ids[i], sizeof ids[i]);
    const WCHAR* link = infos[i].linkId ? infos[i].linkId : u"";
    const std::size_t length = std::char_traits<char16_t>::length(link);
    mix(link, (length + 1) * sizeof(char16_t));
    if (links) (*links)[i].assign(link, length);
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

// "IDENTITY PROCESS STARTED.dat", or with " N" before ".dat" where older work waits under that
// name already.
String keptFileName(const std::string& identity, const Keeper& k, unsigned n = 0) {
  return String::fromUtf8(identity + " " + std::to_string(k.process) + " " + std::to_string(k.started) +
                          (n ? " " + std::to_string(n) : std::string()) + ".dat");
}

// The keeper named in a kept file's name (or a leftover's, whose name goes on after ".dat").
bool keeperOf(const std::string& name, Keeper& k) {
  const std::size_t dat = name.find(".dat");
  if (dat == std::string::npos) return false;
  std::vector<std::string> words;
  for (std::size_t at = 0; at <= dat;) {
    const std::size_t end = std::min(name.find(' ', at), dat);
    words.push_back(name.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() < 3 || words.size() > 4 || words[0].empty() || !digitsOnly(words[1], 10) || !digitsOnly(words[2], 20) ||
      (words.size() == 4 && !digitsOnly(words[3], 10)))
    return false;
  k.process = static_cast<DWORD>(std::strtoul(words[1].c_str(), nullptr, 10));
  k.started = std::strtoull(words[2].c_str(), nullptr, 10);
  return name.compare(0, dat + 4, keptFileName(words[0], k, words.size() == 4 ? std::stoul(words[3]) : 0).toUtf8()) == 0;
}

// The files of the folder that match the pattern, as names.
std::vector<std::string> filesOf(const String& folder, const char16_t* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(String(found.cFileName).toUtf8());
  while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Every kept file in the folder, with its keeper: this viewer's first.
std::vector<std::pair<String, Keeper>> keptFiles(const String& folder) {
  std::vector<std::pair<String, Keeper>> files;
  for (const std::string& name : filesOf(folder, u"*.dat")) {
    Keeper k;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0 && keeperOf(name, k))
      files.emplace_back(folder + String::fromUtf8(name), k);
  }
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

void Plugin::onMainFormClose() { viewerClosing = true; }

bool Plugin::writeKeptWork(unsigned work, bool closing, String& file, String& reason, String& missing) {
  // After a model's clear the data belongs to no open model, though the viewer may still tell its
  // path (the viewer's end clears its model before the unload).
  const bool open = modelOpen() && dataModel.has_value();
  std::vector<std::u16string> links;
  const std::string identity = modelIdentity(pluginId, open, open ? &links : nullptr);
  // A name of its own: older work that waits under this viewer's name stays as it is.
  for (unsigned n = 0;; ++n) {
    file = keptWorkFolder() + keptFileName(identity, thisViewer(), n);
    if (!exists(file)) break;
  }
  KeptWork kept;
  kept.model = open ? loadedModelPath() : String();
  kept.identity = identity;
  kept.when = FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Now());
  kept.closing = closing;
  kept.importedWorkbook = importedWorkbookPath;
  kept.work = work;
  if (open) {
    // Elements spread over the map, its last one among them, of those that show their set.
    const std::size_t n = moravelMap.entries.size(), step = std::max<std::size_t>(1, n / (4 * kShownElements));
    std::size_t i = 0;
    for (auto e = moravelMap.entries.rbegin(); e != moravelMap.entries.rend() && kept.shown.size() < kShownElements; ++e)
      if (i++ % step == 0 && showsSet(pluginId, e->first)) kept.shown.push_back(e->first);
    const std::vector<viewer::ObjectId>& ids = objects::modelInfo.objectIds;
    std::unordered_map<viewer::ObjectId, std::size_t> at(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) at.emplace(ids[k], k);
    for (const auto& [id, e] : moravelMap.entries) {
      const auto found = at.find(id);
      kept.links[id] = found == at.end() ? std::u16string() : links[found->second];
    }
  }
  // What cannot be kept (the imported workbook gone from its place) is named; the rest is kept,
  // as a save writes the rest.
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
  return written;
}

void Plugin::keepUnsavedWork() {
  keptAtUnload = String();
  const unsigned work = unsavedWork();
  if (!work) return;
  String file, reason, missing;
  const bool written = writeKeptWork(work, viewerClosing, file, reason, missing);
  const bool open = modelOpen() && dataModel.has_value();
  if (written) {
    keptAtUnload = file;
    keptFor = open ? loadedModelPath() : String();
    noteKeptState(file);
  }
  // After the viewer's close event no box: the viewer may be ending, and asks about its project
  // itself. The work is kept all the same, for the close may have been cancelled.
  if (viewerClosing) return;
  const String what = workText(work);
  String text = !written ? fillIn(getText("message.WorkNotKept"),
                                  {what, xml::shortValue(missing.IsEmpty() ? reason : missing + u"; " + reason, 1000)})
                : open  ? fillIn(getText("message.WorkKept"), {what, keptFor})
                        : fillIn(getText("message.WorkKeptWithoutModel"), {what});
  if (written && !missing.IsEmpty())
    text += u" " + fillIn(getText("message.WorkPartNotKept"), {xml::shortValue(missing, 1000)});
  viewer::message_box(pluginId, name.c_str(), text.c_str(), written && missing.IsEmpty() ? kInformationBox : kWarningBox);
}

void Plugin::noteKeptState(const String& file) {
  keptStates.push_back({file, moravelMap.revision(), referenceDataRevision, reportContent()});
}

unsigned Plugin::workSince(const String& taken) {
  // The entries of the model before are gone at a model's load: only what outlives it counts.
  unsigned work = unsavedWork() & (moravelMap.entries.empty() ? ~unsigned(elementWork) : unsigned(allWork));
  if (!work) return 0;
  const std::string report = reportContent();
  for (const KeptState& k : keptStates)
    if (k.file == taken || exists(k.file)) {
      if (moravelMap.revision() == k.mapRevision) work &= ~unsigned(elementWork);
      if (referenceDataRevision == k.referenceRevision) work &= ~unsigned(referenceWork);
      if (report == k.report) work &= ~unsigned(reportWork);
    }
  return work;
}

void Plugin::removeKeptLeftovers() {
  const String folder = keptWorkFolder();
  // The temporary file of a write that ended without its rename (the viewer killed meanwhile).
  for (const std::string& name : filesOf(folder, u"*.tmp")) {
    Keeper k;
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".dat.tmp") == 0 && keeperOf(name, k) &&
        (k == thisViewer() || !runs(k)))
      DeleteFileW((folder + String::fromUtf8(name)).c_str());
  }
  // A file given back that could not be deleted then; the note of a file that could not be read,
  // once that file is gone.
  for (const std::string& name : filesOf(folder, u"*.given")) DeleteFileW((folder + String::fromUtf8(name)).c_str());
  DeleteFileW((userDataFolder + u"unsaved work.dat.given").c_str());
  for (const std::string& name : filesOf(folder, u"*.told"))
    if (!exists(folder + String::fromUtf8(name.substr(0, name.size() - 5))))
      DeleteFileW((folder + String::fromUtf8(name)).c_str());
}

unsigned Plugin::takeKeptWork(const String& model, bool atPluginLoad) {
  if (atPluginLoad) removeKeptLeftovers();
  // Another viewer that still runs gives its work back itself.
  std::vector<std::pair<String, Keeper>> files;
  for (auto& f : keptFiles(keptWorkFolder()))
    if (f.second == thisViewer() || !runs(f.second)) files.push_back(std::move(f));
  // The one file of the form before, of a viewer that ended.
  const String first = userDataFolder + u"unsaved work.dat";
  if (exists(first)) files.emplace_back(first, Keeper{0, 0});
  // The model's identity is read only when there is kept work at all.
  if (files.empty()) return 0;
  const std::string identity = modelIdentity(pluginId, !model.IsEmpty());
  const String noModel = getText("text.KeptWithoutModel");
  auto place = [&](const KeptWork& k) { return k.model.IsEmpty() ? noModel : k.model; };
  auto when = [&](const KeptWork& k) { return k.when.IsEmpty() ? getText("text.KeptTimeUnknown") : k.when; };
  auto ask = [&](const String& text) {
    return viewer::message_box(pluginId, name.c_str(), text.c_str(), kKeptWorkQuestion) == kAnswerYes;
  };
  // A kept file given back or let go goes, so that it comes back no more: deleted, else (a
  // read-only file) renamed out of the way; the user is told when neither can be done.
  auto removeKeptFile = [&](const String& file) {
    DeleteFileW((file + u".told").c_str());
    if (DeleteFileW(file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
    const String aside = file + u".given";
    DeleteFileW(aside.c_str());
    if (MoveFileExW(file.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    const String text = fillIn(getText("message.KeptWorkNotRemoved"), {file, systemErrorText(GetLastError())});
    viewer::message_box(pluginId, name.c_str(), text.c_str(), kWarningBox);
  };
  // A file that cannot be read is named once (a note beside it tells it was), with the reason.
  auto cannotRead = [&](const String& file, DWORD error) {
    const String told = file + u".told";
    if (exists(told)) return;
    const String text = fillIn(getText("message.KeptWorkCannotRead"), {file, systemErrorText(error)});
    viewer::message_box(pluginId, name.c_str(), text.c_str(), kWarningBox);
    HANDLE h = CreateFileW(told.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  };
  auto damaged = [&](const String& file) {
    viewer::message_box(pluginId, name.c_str(), fillIn(getText("message.KeptWorkUnreadable"), {file}).c_str(), kWarningBox);
    removeKeptFile(file);
    keptWorkDropped = true;
  };
  // Where each file belongs, from its first lines.
  enum Kind { onItsFile, onAnotherFile, onItsFileRevised, waiting };
  struct Candidate {
    String file;
    Keeper keeper;
    KeptWork header;
    Kind kind;
  };
  std::vector<Candidate> candidates;
  for (const auto& [file, keeper] : files) {
    std::string bytes;
    DWORD error = 0;
    if (!readFile(file, bytes, error, kHeaderBytes)) {
      // Work of unknown place: the viewer shows only the sets of the data read.
      cannotRead(file, error);
      keptWorkDropped = true;
      continue;
    }
    DeleteFileW((file + u".told").c_str());
    Candidate c{file, keeper, {}, waiting};
    if (!decode(bytes, c.header, true)) {
      damaged(file);
      continue;
    }
    const bool samePath = c.header.model == model;
    const bool sameModel = c.header.identity.empty() ? samePath : c.header.identity == identity;
    c.kind = samePath && sameModel               ? onItsFile
             : sameModel && !model.IsEmpty()     ? onAnotherFile
             : samePath && !model.IsEmpty()      ? onItsFileRevised
                                                 : waiting;
    candidates.push_back(std::move(c));
  }
  // Work for the file open now first, this viewer's first, the newest first.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    const bool ownA = a.keeper == thisViewer(), ownB = b.keeper == thisViewer();
    if (ownA != ownB) return ownA;
    return a.header.when > b.header.when;
  });
  unsigned given = 0, taken = 0;
  for (const Candidate& c : candidates) {
    if (c.kind == waiting) {
      // Nothing waits unseen: the user is told at the plug-in's load, and may let it go.
      if (atPluginLoad &&
          ask(fillIn(getText("message.KeptWorkWaiting"), {when(c.header), place(c.header), workText(c.header.work)})))
        removeKeptFile(c.file);
      continue;
    }
    std::string bytes;
    DWORD error = 0;
    KeptWork kept;
    if (!readFile(c.file, bytes, error)) {
      cannotRead(c.file, error);
      keptWorkDropped = true;
      continue;
    }
    if (!decode(bytes, kept)) {
      damaged(c.file);
      continue;
    }
    bytes = std::string();
    const String where = place(kept), what = workText(kept.work);
    const bool ended = !(c.keeper == thisViewer());
    // The elements of a revised model, found by their link identifiers.
    std::unordered_map<std::u16string, viewer::ObjectId> byLink;
    if (c.kind == onItsFile) {
      if (kept.closing && ended) {
        // Kept at the viewer's end, where the user did not save it.
        if (!ask(fillIn(getText("message.KeptWorkAtViewersEnd"), {when(kept), what, where}))) {
          removeKeptFile(c.file);
          keptWorkDropped = true;
          continue;
        }
      } else if (projectFingerprint(pluginId) != kept.project &&
                 !ask(fillIn(getText("message.KeptWorkProjectChanged"), {where, what}))) {
        // The project holds other entries than those the work was made over (saved by someone
        // else, or replaced, while the plug-in was not loaded).
        removeKeptFile(c.file);
        keptWorkDropped = true;
        continue;
      }
    } else if (c.kind == onAnotherFile) {
      if (!ask(fillIn(getText("message.KeptWorkForAnotherFile"), {where, when(kept), what, model, model, where}))) {
        keptWorkDropped = true;
        continue;
      }
    } else {
      std::vector<std::u16string> links;
      modelIdentity(pluginId, true, &links);
      const std::vector<viewer::ObjectId>& ids = objects::modelInfo.objectIds;
      for (std::size_t i = 0; i < ids.size(); ++i)
        if (!links[i].empty()) byLink.emplace(links[i], ids[i]);
      std::size_t gone = 0;
      for (const auto& [id, link] : kept.links)
        if (link.empty() || !byLink.count(link)) ++gone;
      if (!ask(fillIn(getText("message.KeptWorkForRevisedModel"),
                      {where, when(kept), what, UIntToStr(static_cast<std::uint64_t>(gone)),
                       UIntToStr(static_cast<std::uint64_t>(kept.links.size()))}))) {
        removeKeptFile(c.file);
        keptWorkDropped = true;
        continue;
      }
    }
    // Work done since the unload is replaced only when the user says so, and is kept then.
    const unsigned since = workSince(c.file) | taken;
    if (since) {
      if (!ask(fillIn(getText("message.KeptWorkOverWorkSince"), {where, when(kept), what, workText(since)}))) {
        keptWorkDropped = true;
        continue;
      }
      String file, reason, missing;
      if (writeKeptWork(since, false, file, reason, missing)) {
        noteKeptState(file);
      } else {
        const String text = fillIn(getText("message.WorkSinceNotKept"), {workText(since), reason});
        viewer::message_box(pluginId, name.c_str(), text.c_str(), kWarningBox);
        continue;
      }
    }
    // Whether the viewer shows the property sets of the work still (the model was not opened
    // again since the unload).
    bool reopened = c.kind != onItsFile;
    for (viewer::ObjectId id : kept.shown)
      if (!reopened && !showsSet(pluginId, id)) reopened = true;
    moravelMap.entries.clear();
    keptEntries.clear();
    PluginLMFReader reader(pluginId, u"Carbonet/");
    loadProjectData(reader, &kept.entries);
    kept.entries.clear();
    if (c.kind == onItsFileRevised) {
      MoravelMap::Entries still;
      for (auto& [id, e] : moravelMap.entries) {
        const auto link = kept.links.find(id);
        const auto now = link == kept.links.end() || link->second.empty() ? byLink.end() : byLink.find(link->second);
        if (now != byLink.end()) still.emplace(now->second, std::move(e));
      }
      moravelMap.entries.swap(still);
      moravelMap.noteChange();
    }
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
    restoredWork = kept.work | (c.kind == onItsFile ? 0u : unsigned(allWork));
    taken |= restoredWork;
    given = restoredWork;
    removeKeptFile(c.file);
    // The viewer asks to save the work it got back, as it would have before the unload.
    if (!model.IsEmpty()) viewer::need_save_lmf(pluginId, true);
  }
  return given;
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
