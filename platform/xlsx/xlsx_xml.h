// A streaming XML pass over one part of the package, fed from the zip entry in pieces so that
// the part is never held whole in memory. A small scanner of our own: the parts are plain
// UTF-8 XML without a document type, and the sheet data is the hot path of reading a workbook.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace xlsx {

class ZipArchive;

struct XmlAttr {
  std::string_view name;   // local name (any prefix removed)
  std::string_view value;  // entity references resolved
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // name is the element's local name (any prefix removed). The views last for the call only.
  virtual void start(std::string_view name, const std::vector<XmlAttr>& attrs) = 0;
  virtual void end(std::string_view name) = 0;
  // Character data, entity references resolved; may come in several pieces.
  virtual void text(std::string_view s) = 0;
};

// The value of the attribute with this local name, or null.
inline const std::string_view* attribute(const std::vector<XmlAttr>& attrs, std::string_view localName) {
  for (const auto& a : attrs)
    if (a.name == localName) return &a.value;
  return nullptr;
}

// Runs the part through the handler. Raises PackageError for malformed XML (naming the part and
// the line), a document type declaration, an encoding other than UTF-8, or damaged zip data; a
// PackageError raised by the handler passes through.
void parseXmlPart(const ZipArchive& zip, const std::string& part, XmlHandler& handler);

// The same over a text in memory, for tests of the scanner.
void parseXmlText(std::string_view xml, const std::string& part, XmlHandler& handler);

}  // namespace xlsx
