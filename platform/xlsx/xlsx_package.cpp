/*
 * Finds a package's workbook part, shared strings part and worksheet parts. The officeDocument
 * relationship in _rels/.rels names the workbook part. The workbook's own relationships give the
 * shared strings part and, through each sheet's r:id, the sheet's part. Each part is read from the
 * zip with a size limit and parsed with pugixml; a part that is not well-formed or declares a
 * document type is refused with PackageError. resolvePartName turns every relationship target into
 * a part name relative to its source part.
 */
#include "xlsx_package.h"

#include <pugixml.hpp>

#include <map>

#include "xlsx_text.h"
#include "xlsx_zip.h"

namespace xlsx {

namespace {

// Passed as the limit for every part that parsePart reads, i.e. 64 MiB.
constexpr std::size_t kSmallPartLimit = 64u << 20;

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

pugi::xml_document parsePart(const ZipArchive& zip, const std::string& part) {
  std::string xml = zip.read(part, kSmallPartLimit);
  pugi::xml_document doc;
  auto r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype);
  if (!r) throw PackageError{"the part " + part + " is not well-formed XML (" + r.description() + ")"};
  for (auto n : doc.children())
    if (n.type() == pugi::node_doctype) throw PackageError{"the part " + part + " declares a document type"};
  return doc;
}

std::string_view local(const pugi::xml_node& n) { return localName(n.name()); }

pugi::xml_node child(const pugi::xml_node& n, std::string_view name) {
  for (auto c : n.children())
    if (c.type() == pugi::node_element && local(c) == name) return c;
  return {};
}

// For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a part at the root gets
// "_rels/" alone as its directory.
std::string relsPartOf(const std::string& part) {
  auto slash = part.rfind('/');
  std::string dir = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return dir + "_rels/" + file + ".rels";
}

struct Relationship {
  std::string type;
  std::string target;
};

// Id -> relationship, internal targets only, resolved to part names.
std::map<std::string, Relationship> readRelationships(const ZipArchive& zip, const std::string& sourcePart,
                                                      const std::string& relsPart) {
  if (!zip.has(relsPart)) throw PackageError{"the part " + relsPart + " is missing"};
  auto doc = parsePart(zip, relsPart);
  auto root = doc.document_element();
  if (local(root) != "Relationships") throw PackageError{"the part " + relsPart + " holds no relationships"};
  std::map<std::string, Relationship> rels;
  for (auto r : root.children()) {
    if (r.type() != pugi::node_element || local(r) != "Relationship") continue;
    // External targets name no part in the package, so they are left out of the map.
    if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
    // With duplicate Ids, emplace keeps the first one.
    rels.emplace(r.attribute("Id").value(),
                 Relationship{r.attribute("Type").value(), resolvePartName(sourcePart, r.attribute("Target").value())});
  }
  return rels;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// For example, source "xl/workbook.xml" with target "worksheets/sheet1.xml" gives
// "xl/worksheets/sheet1.xml", and the absolute target "/xl/styles.xml" gives "xl/styles.xml".
std::string resolvePartName(const std::string& sourcePart, const std::string& target) {
  std::string t;
  for (std::size_t i = 0; i < target.size(); ++i) {  // targets are URIs: %20 is a blank
    // A '%' is decoded only when two hex digits follow it, e.g. "%20" becomes a blank; otherwise
    // it is kept as it is. Backslashes become slashes.
    if (target[i] == '%' && i + 2 < target.size() && hexDigit(target[i + 1]) >= 0 && hexDigit(target[i + 2]) >= 0) {
      t.push_back(static_cast<char>(hexDigit(target[i + 1]) * 16 + hexDigit(target[i + 2])));
      i += 2;
    } else {
      t.push_back(target[i] == '\\' ? '/' : target[i]);
    }
  }
  std::string path;
  if (!t.empty() && t.front() == '/') {
    path = t.substr(1);
  } else {
    auto slash = sourcePart.rfind('/');
    path = (slash == std::string::npos ? "" : sourcePart.substr(0, slash + 1)) + t;
  }
  std::vector<std::string> segs;
  std::size_t start = 0;
  // The condition `start <= size` lets the last segment be seen even with no trailing slash; empty
  // segments and "." are dropped.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string seg = path.substr(start, end - start);
    if (seg == "..") {
      // A ".." that would climb above the package root is simply dropped.
      if (!segs.empty()) segs.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segs.push_back(seg);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& s : segs) out += (out.empty() ? "" : "/") + s;
  return out;
}

WorkbookParts findWorkbookParts(const ZipArchive& zip) {
  WorkbookParts parts;
  auto root = readRelationships(zip, "", "_rels/.rels");
  // The map is ordered by Id, so the first officeDocument relationship in Id order wins.
  for (const auto& [id, r] : root)
    if (endsWith(r.type, "/officeDocument")) {
      parts.workbook = r.target;
      break;
    }
  if (parts.workbook.empty()) throw PackageError{"the package names no workbook part"};
  if (!zip.has(parts.workbook)) throw PackageError{"the part " + parts.workbook + " is missing"};

  auto rels = readRelationships(zip, parts.workbook, relsPartOf(parts.workbook));
  for (const auto& [id, r] : rels)
    if (endsWith(r.type, "/sharedStrings")) parts.sharedStrings = r.target;
  if (!parts.sharedStrings.empty() && !zip.has(parts.sharedStrings))
    throw PackageError{"the part " + parts.sharedStrings + " is missing"};

  auto doc = parsePart(zip, parts.workbook);
  auto wb = doc.document_element();
  if (local(wb) != "workbook") throw PackageError{"the part " + parts.workbook + " is not a workbook"};
  auto sheets = child(wb, "sheets");
  for (auto s : sheets.children()) {
    if (s.type() != pugi::node_element || local(s) != "sheet") continue;
    // The relationship id is the prefixed "id" attribute (r:id); sheetId is another one.
    std::string rid;
    for (auto a : s.attributes()) {
      std::string_view n = a.name();
      if (n.find(':') != std::string_view::npos && localName(n) == "id") rid = a.value();
    }
    // A sheet whose r:id matches no internal relationship stops the whole read.
    auto it = rels.find(rid);
    if (it == rels.end()) throw PackageError{"the sheet \"" + std::string(s.attribute("name").value()) + "\" has no part"};
    if (!endsWith(it->second.type, "/worksheet")) continue;  // chart and dialog sheets hold no cells
    if (!zip.has(it->second.target)) throw PackageError{"the part " + it->second.target + " is missing"};
    parts.sheets.push_back({s.attribute("name").value(), it->second.target});
  }
  return parts;
}

}  // namespace xlsx
