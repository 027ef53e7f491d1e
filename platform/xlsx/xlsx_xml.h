// A streaming XML pass over one part of the package (expat), fed from the zip entry in pieces
// so that the part is never held whole in memory.
#pragma once
#include <string>
#include <string_view>

namespace xlsx {

class ZipArchive;

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // name is the element's local name (any prefix removed); attrs as expat gives them: name,
  // value, ..., null.
  virtual void start(std::string_view name, const char** attrs) = 0;
  virtual void end(std::string_view name) = 0;
  virtual void text(std::string_view s) = 0;
};

// The value of the attribute with this local name, or null.
const char* attribute(const char** attrs, std::string_view localName);

// Runs the part through the handler. Raises PackageError for malformed XML (naming the part
// and the line), a document type declaration, or damaged zip data; a PackageError raised by the
// handler passes through.
void parseXmlPart(const ZipArchive& zip, const std::string& part, XmlHandler& handler);

}  // namespace xlsx
