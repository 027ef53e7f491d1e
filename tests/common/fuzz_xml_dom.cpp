// Reads any bytes as a document, then checks that any text written with the escapes reads
// back as the reader is meant to give it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/xml.h"

namespace {
const char* const kNames[] = {"Aktywny", "encoding", "Name", "Item", "Items",
                              "Object", "Property", "Type", "version", "xml"};

std::string written(const std::string& text) {
  MxBuff b;
  setXmlEncoding(0);
  xmlBeginBuffer(&b);
  xmlPrintf("<Object Name=\"");
  xmlWriteText(text.c_str());
  xmlPrintf("\">");
  xmlWriteText(text.c_str());
  xmlPrintf("</Object>");
  xmlEndWrite();
  return std::string(reinterpret_cast<char*>(b.data), static_cast<std::size_t>(b.length));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  {
    Xml_Tree tree(kNames, 10);
    try {
      xmlParseBuffer(&tree, bytes, static_cast<int>(size));
    } catch (const Xml_Exception& e) {
      if (!std::strchr(e.message(), '\n')) std::abort();
    }
  }

  // Round trip of the input taken as one text.
  std::string text(bytes, strnlen(bytes, size));
  std::string attr, content;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      attr += "\r\n";
      content += "\r\n";
    } else {
      attr += c == '\t' ? ' ' : c;
      content += c;
    }
  }
  Xml_Tree tree(kNames, 10);
  tree.keepLeadingBlanks = true;
  std::string doc = written(text);
  try {
    xmlParseBuffer(&tree, doc.data(), static_cast<int>(doc.size()));
  } catch (const Xml_Exception&) {
    std::abort();  // what the writer wrote must read
  }
  Xml_Tree_Node* root = tree.root();
  if (!root || !root->name() || std::strcmp(root->name(), "Object") != 0) std::abort();
  const char* a = root->attribute("Name");
  if (!a || attr != a) std::abort();
  if (content != (root->text() ? root->text() : "")) std::abort();
  return 0;
}
