// Project files (.lmf): a zip holding "lumora/project.json" (the model file it shows) and each
// plug-in's named entries under "plugins/<plug-in file name>/".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <minizip/zip.h>

#include <winnls.h>
#include <winsim.h>

#include "json.h"
#include "lumora_sim.h"
#include "platform/xlsx/zip_reader.h"

namespace lumora {

namespace {

constexpr const char* kProjectEntry = "lumora/project.json";
constexpr const char* kPluginsPrefix = "plugins/";
// Entries larger than this (1 GiB) are refused before their buffer is allocated, so a record that
// states a huge size cannot make readProject reserve that much memory.
constexpr std::size_t kMaxEntrySize = std::size_t(1) << 30;

// The language-encoding flag (bit 11): the entry's name is UTF-8.
constexpr unsigned kUtf8Names = 1u << 11;

// Code page 437 is a single-byte code page whose characters all fit one UTF-16 unit, so a buffer
// of s.size() units is enough. A failed conversion returns 0, which leaves an empty string, and
// the result is then turned into UTF-8.
std::string fromCodePage437(const std::string& s) {
  std::u16string wide(s.size(), u'\0');
  const int n = MultiByteToWideChar(437, 0, s.data(), static_cast<int>(s.size()), wide.data(), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return winsim::utf16ToUtf8(wide);
}

std::string jsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// The project file's bytes at an offset.
struct ArchiveFile {
  // Null when the file could not be opened, and get then fails at once.
  std::FILE* file = nullptr;
  // pos is where the stream stands after the last complete read, or ~0 when that is unknown, so a
  // read that continues from there needs no seek. size stays 0 when the end cannot be found.
  std::uint64_t size = 0, pos = ~0ull;
  explicit ArchiveFile(const std::string& p) : file(fopen64(p.c_str(), "rb")) {
    if (!file || fseeko64(file, 0, SEEK_END) != 0) return;
    const off64_t n = ftello64(file);
    size = n > 0 ? static_cast<std::uint64_t>(n) : 0;
  }
  ~ArchiveFile() {
    if (file) std::fclose(file);
  }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  // Reads exactly n bytes at offset at. A failed seek or a short read returns false and marks the
  // position unknown, so the next call seeks again instead of trusting the stream's place.
  bool get(std::uint64_t at, void* buf, std::size_t n) {
    if (!file || (pos != at && fseeko64(file, static_cast<off64_t>(at), SEEK_SET) != 0)) {
      pos = ~0ull;
      return false;
    }
    const std::size_t got = std::fread(buf, 1, n, file);
    pos = got == n ? at + n : ~0ull;
    return got == n;
  }
};

// What readProject takes from a project file: the model's path in two forms, and the plug-in
// entries keyed by folder and then by UTF-16 entry name.
struct ProjectFile {
  std::string modelPath;      // Windows path as saved
  std::string modelRelative;  // relative to the project's folder
  Viewer::Entries entries;
};

// Finds the zip's central directory through ArchiveFile, checks each record and reads its data
// whole. The project entry gives the model paths, and names of the form plugins/<folder>/<name>
// become entries. Any other entry is read, checked and dropped. Each problem throws Error naming
// the project file.
ProjectFile readProject(const std::string& hostPath) {
  if (!std::filesystem::exists(hostPath)) throw Error(hostPath + ": no such project file");
  ArchiveFile file(hostPath);
  const zipformat::ByteGet get = [&file](std::uint64_t at, void* p, std::size_t n) { return file.get(at, p, n); };
  zipformat::Directory d;
  // A directory whose stated end comes before its offset plus its size does not fit in itself, so
  // it is refused like a file that is no zip.
  if (!file.file || !zipformat::findDirectory(get, file.size, d) || d.end < d.offset + d.size)
    throw Error(hostPath + ": not a project file (it is no zip archive)");
  std::vector<zipformat::Record> records;
  if (!zipformat::readRecords(get, d, records)) throw Error(hostPath + ": damaged project file");
  ProjectFile pf;
  bool haveProject = false;
  for (const zipformat::Record& r : records) {
    std::string name = r.name;
    // Without the UTF-8 flag a name is code page 437, as older archivers write it; a UTF-8 one
    // without the flag (as many programs write) is taken as it is.
    if (!(r.flag & kUtf8Names) && winsim::utf16ToUtf8(winsim::utf8ToUtf16(name)) != name) name = fromCodePage437(name);
    // Some Windows archivers separate folders by backslashes; the names mean the same folders.
    std::replace(name.begin(), name.end(), '\\', '/');
    // Bit 0 of the general-purpose flag marks an encrypted entry, which cannot be read without a
    // password.
    if (r.flag & 1) throw Error(hostPath + ": entry " + name + " is encrypted");
    if (!zipformat::methodTaken(r.method))
      throw Error(hostPath + ": entry " + name + " is compressed with " + zipformat::methodName(r.method) +
                  " (zip method " + std::to_string(r.method) + "), which this viewer does not take (only Store and Deflate)");
    if (r.sizes.uncompressed > kMaxEntrySize) throw Error(hostPath + ": entry " + name + " is too large");
    std::string data(static_cast<std::size_t>(r.sizes.uncompressed), '\0');
    zipformat::EntryData in(get, d.lead(), r);
    // Read to its size, then once more: the entry must end there.
    std::size_t n = 0;
    // got starts at 1 only so that the loop is entered, and each pass adds what was read to n.
    // Once the buffer is full, one more byte is asked for. An entry that yields data past its
    // stated size pushes n above data.size(): a 10-byte entry that yields 11 bytes gives n = 11,
    // and the entry is reported as damaged.
    for (std::size_t got = 1; got > 0; n += got) {
      char more;
      got = n < data.size() ? in.read(data.data() + n, data.size() - n) : in.read(&more, 1);
    }
    // A short entry ends the loop early, because read returns 0 while n is still below the size,
    // so it fails the same test.
    if (n != data.size() || !in.whole()) throw Error(hostPath + ": damaged entry " + name);
    const std::string& entry = name;
    // The name is compared exactly after the code-page and backslash conversions, so a name in
    // another case counts as no project entry.
    if (entry == kProjectEntry) {
      try {
        json::Value v = json::Value::parse(data);
        const json::Value* m = v.find("model");
        // json::Error carries a line number, so a missing model key is reported at the line of the
        // object, in the same form as a parse error.
        if (!m) throw json::Error(v.line(), "\"model\" is missing");
        pf.modelPath = m->str("model");
        // relative is optional. Without it, openProject can only try the saved absolute path.
        if (const json::Value* r = v.find("relative")) pf.modelRelative = r->str("relative");
      } catch (const json::Error& e) {
        throw Error(hostPath + ": " + kProjectEntry + ":" + std::to_string(e.line()) + ": " + e.what());
      }
      // If the archive holds the project entry twice, the later one's model path wins, because
      // each one overwrites pf.
      haveProject = true;
    } else if (entry.compare(0, std::strlen(kPluginsPrefix), kPluginsPrefix) == 0) {
      std::string rest = entry.substr(std::strlen(kPluginsPrefix));
      auto slash = rest.find('/');
      // A plug-in entry needs a nonempty folder and a nonempty name after the first slash.
      // plugins/x and plugins/x/ (a folder record) are skipped. The name may hold further slashes:
      // plugins/a/b/c gives folder a and name b/c. A duplicate name keeps the later data.
      if (slash != std::string::npos && slash > 0 && slash + 1 < rest.size())
        pf.entries[rest.substr(0, slash)][winsim::utf8ToUtf16(rest.substr(slash + 1))] = std::move(data);
    }
  }
  if (!haveProject) throw Error(hostPath + ": not a project file (it has no " + kProjectEntry + ")");
  return pf;
}

// Writes one entry with Deflate at the default level and a zeroed zip_fileinfo. Raw deflate
// (-MAX_WBITS) is what zip entries hold. The UTF-8 flag goes into the header, and the last
// argument asks for Zip64 headers once the data reaches 0xffffffff bytes. Any failing step throws,
// and the caller closes and removes the archive.
void addEntry(zipFile z, const std::string& name, const std::string& data, const std::string& path) {
  zip_fileinfo zi{};
  // Names are UTF-8, which the flag tells other zip programs.
  if (zipOpenNewFileInZip4_64(z, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                              -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUtf8Names,
                              data.size() >= 0xffffffffu) != ZIP_OK ||
      zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK ||
      zipCloseFileInZip(z) != ZIP_OK)
    throw Error(path + ": cannot write the project file");
}

}  // namespace

// Reads the project and finds its model, trying the saved Windows path first and then the relative
// path against the project's folder. It then loads the model, installs it under the project's own
// path, stores the plug-in entries and notifies the plug-ins. An error before installModel leaves
// the model that is already open in place.
void Viewer::openProject(const std::string& hostPath) {
  ProjectFile pf = readProject(hostPath);
  std::string modelHost = winsim::toHostPath(winsim::utf8ToUtf16(pf.modelPath));
  // The relative path is tried only when the saved path is gone, for example after the project and
  // its model were moved to another folder together.
  if (!std::filesystem::exists(modelHost) && !pf.modelRelative.empty()) {
    // A relative path is a Windows one: a program there may separate its folders by backslashes.
    std::replace(pf.modelRelative.begin(), pf.modelRelative.end(), '\\', '/');
    auto rel = std::filesystem::path(hostPath).parent_path() / pf.modelRelative;
    // lexically_normal removes the .. parts: /p/sub/../m.ifc becomes /p/m.ifc.
    if (std::filesystem::exists(rel)) modelHost = rel.lexically_normal().string();
  }
  if (!std::filesystem::exists(modelHost))
    throw Error(hostPath + ": the project's model " + pf.modelPath + " is missing");
  auto m = std::make_unique<Model>(loadModelFile(modelHost));
  // The swaps empty modelTexts_ and modelTexts8_ before the new model is installed. The old texts
  // stay alive in these locals until the function returns, after installModel and the
  // notification.
  std::unordered_set<std::u16string> oldTexts;
  std::unordered_set<std::string> oldTexts8;
  oldTexts.swap(modelTexts_);
  oldTexts8.swap(modelTexts8_);
  // The loaded path is the project's path, made absolute and given in Windows form, not the
  // model's path.
  installModel(std::move(m), winsim::toWindowsPath(std::filesystem::absolute(hostPath).lexically_normal().string()));
  entries_ = std::move(pf.entries);
  // The filter runs after the entries are stored and before the plug-ins are told that the model
  // is loaded.
  if (entryFilter_) entryFilter_(entries_);
  notifyModelLoaded();
}

void Viewer::saveProject(const std::string& hostPath) {
  if (!model_) throw Error("no model is open to save as a project");
  // The plug-ins write their entries now; entries of plug-ins that are not loaded stay.
  Entries kept = entries_;
  // cleared makes sure a plug-in's old entries are erased only once, before its first on_save_lmf
  // callback. A plug-in with several registrations therefore keeps what its earlier callbacks
  // wrote.
  std::set<int> cleared;
  // saving_ and savingPlugin_ say which plug-in's callback is running, and they are reset once the
  // loop ends.
  saving_ = true;
  // The registrations are copied before the loop, so a callback that registers or removes handlers
  // cannot change the list being walked.
  for (const auto& r : std::vector<Registration>(events_[static_cast<int>(Event::SaveLmf)])) {
    if (cleared.insert(r.pluginId).second) entries_.erase(folderOf(r.pluginId));
    savingPlugin_ = r.pluginId;
    log(Call{"on_save_lmf", r.pluginId, "", "", true});
    callPlugin(folderOf(r.pluginId) + ": on_save_lmf callback", [&] { reinterpret_cast<EventCallback>(r.callback)(); });
  }
  saving_ = false;
  savingPlugin_ = 0;
  writeEntry_ = nullptr;
  // Plug-ins exporting on_model_save_v2 are called after every on_save_lmf callback, once the
  // entries are already gathered.
  for (auto& p : plugins_) {
    if (!p->exports.on_model_save_v2) continue;
    log(Call{"on_model_save_v2", p->id, "", "", true});
    callPlugin(p->path + ": on_model_save_v2", [&] { p->exports.on_model_save_v2(); });
  }

  std::filesystem::path target = std::filesystem::absolute(hostPath).lexically_normal();
  // model holds the model's absolute Windows path. relative holds the model's path from the
  // target's folder, with forward slashes: a model at /w/m.ifc and a project at /w/p/x.lmf give
  // ../m.ifc.
  std::string projectJson = "{\"format\": \"lumora-project\", \"model\": " +
                            jsonText(winsim::utf16ToUtf8(winsim::toWindowsPath(model_->hostPath))) + ", \"relative\": " +
                            jsonText(std::filesystem::absolute(model_->hostPath)
                                         .lexically_normal()
                                         .lexically_relative(target.parent_path())
                                         .generic_string()) +
                            "}\n";
  std::string tmp = target.string() + ".tmp";
  // APPEND_STATUS_CREATE starts a new archive, replacing any .tmp file left over from before.
  zipFile z = zipOpen64(tmp.c_str(), APPEND_STATUS_CREATE);
  if (!z) {
    // Nothing was written, so the entries go back to how they were before the callbacks.
    entries_ = std::move(kept);
    throw Error(target.string() + ": cannot write the project file");
  }
  try {
    addEntry(z, kProjectEntry, projectJson, target.string());
    for (const auto& [folder, list] : entries_)
      for (const auto& [name, data] : list)
        addEntry(z, kPluginsPrefix + folder + "/" + winsim::utf16ToUtf8(name), data, target.string());
  } catch (...) {
    // The archive is closed before its file is removed, and the error is then rethrown unchanged.
    zipClose(z, nullptr);
    std::remove(tmp.c_str());
    throw;
  }
  if (zipClose(z, nullptr) != ZIP_OK) {
    std::remove(tmp.c_str());
    throw Error(target.string() + ": cannot write the project file");
  }
  std::error_code ec;
  // The error_code form of rename lets the .tmp file be removed before the error is thrown.
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    std::remove(tmp.c_str());
    throw Error(target.string() + ": cannot write the project file: " + ec.message());
  }
  needSave_ = false;
  loadedPath_ = winsim::toWindowsPath(target.string());
}

}  // namespace lumora
