/*
 * Builds and reshapes zip packages for the workbook tests. writeZip turns a list of named entries
 * into an archive with minizip, and workbookEntries supplies such a list: the minimal parts of a
 * workbook made from sheet bodies and shared string items. The rewrite and repack helpers hand an
 * existing file to Python or bash scripts, which write variants of it such as one with a zip
 * comment, a ZIP64 layout or another named form. The remaining helpers read and write whole files
 * as bytes, and TempDir makes a uniquely named folder and removes it with its contents.
 */
#include "support/xlsx_package.h"

#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

// Entries are written in the list's order. Stored entries use method 0 and level 0, the others
// deflate at the default level. A failed open, write or close of an entry throws with the entry's
// name.
void writeZip(const std::string& hostPath, const std::vector<ZipEntry>& entries) {
  zipFile zf = zipOpen64(hostPath.c_str(), APPEND_STATUS_CREATE);
  if (!zf) throw std::runtime_error("cannot create " + hostPath);
  for (const auto& e : entries) {
    zip_fileinfo zi{};
    if (zipOpenNewFileInZip64(zf, e.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, e.stored ? 0 : Z_DEFLATED,
                              e.stored ? 0 : Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
        zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK ||
        zipCloseFileInZip(zf) != ZIP_OK)
      throw std::runtime_error("cannot write " + e.name);
  }
  zipClose(zf, nullptr);
}

std::vector<std::uint8_t> readFileBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFileBytes(const std::string& hostPath, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Python copies every entry with its own info into the destination and sets a comment of
// commentLength 'c' bytes. It answers true only when the command exits 0, and stderr is discarded.
bool rewriteWithComment(const std::string& source, const std::string& destination, std::size_t commentLength) {
  const std::string script = "import sys, zipfile\n"
                             "with zipfile.ZipFile(sys.argv[1]) as a, zipfile.ZipFile(sys.argv[2], 'w') as b:\n"
                             "    for i in a.infolist(): b.writestr(i, a.read(i.filename))\n"
                             "    b.comment = b'c' * int(sys.argv[3])\n";
  const std::string command = "python3 -c \"" + script + "\" '" + source + "' '" + destination + "' " +
                              std::to_string(commentLength) + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// When stored is set, "-0" is passed to the script after the two paths.
bool repackAsZip64(const std::string& source, const std::string& destination, bool stored) {
  // The paths quoted for the shell (the tests' folders hold no quote).
  auto q = [](const std::string& s) { return "'" + s + "'"; };
  const std::string command = "bash " + q(CARBONET_SOURCE_DIR "/tests/support/repack_zip64.sh") + " " +
                              q(source) + " " + q(destination) + (stored ? " -0" : "") + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

bool rewriteZipForm(const std::string& form, const std::string& source, const std::string& destination) {
  auto q = [](const std::string& s) { return "'" + s + "'"; };
  const std::string command = "python3 " + q(CARBONET_SOURCE_DIR "/tests/support/zip_forms.py") + " " + q(form) + " " +
                              q(source) + " " + q(destination) + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// Sheet i gets the number i+1 for its sheetId, its rId and its part name, so the second sheet is
// sheetId 2, rId2 and xl/worksheets/sheet2.xml.
std::vector<ZipEntry> workbookEntries(const std::vector<std::pair<std::string, std::string>>& sheets,
                                      const std::string& sstItems) {
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string wb = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                   "\"><sheets>";
  std::string wbRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<ZipEntry> out;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    std::string n = std::to_string(i + 1);
    wb += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    wbRels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    out.push_back({"xl/worksheets/sheet" + n + ".xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + ns + "\">" + sheets[i].second +
                       "</worksheet>"});
  }
  wb += "</sheets></workbook>";
  // Without shared string items, neither the sharedStrings part nor its relationship is written.
  // Its id rIdS cannot clash with the numbered rIdN ids.
  if (!sstItems.empty()) {
    wbRels += "<Relationship Id=\"rIdS\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    out.push_back({"xl/sharedStrings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + ns + "\">" +
                                               sstItems + "</sst>"});
  }
  wbRels += "</Relationships>";
  // The sheets come first in the list, then the workbook, its relationships, the package
  // relationships and the content types; writeZip keeps this order in the archive.
  out.push_back({"xl/workbook.xml", wb});
  out.push_back({"xl/_rels/workbook.xml.rels", wbRels});
  out.push_back({"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                "</Relationships>"});
  out.push_back({"[Content_Types].xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
  return out;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "carbonet-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in tmpl's own buffer and creates the folder, so path_ receives the
  // actual unique name.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Removes the folder and everything in it without throwing, even if it is already gone.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support
