// Reads any bytes as a settings file into a component with a property of each kind; what the
// component then writes must read back into a fresh component and be written the same again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <Classes.hpp>
#include <TypInfo.hpp>

#include "common/base/mx_config.h"
#include "common/base/xml.h"
#include "config_component.h"

namespace {

const char* const kNames[] = {"Aktywny", "encoding", "Name", "Item", "Items", "Object", "Property", "Type", "version", "xml"};

bool read(TOptions& o, const char* bytes, std::size_t size) {
  Xml_Tree tree(kNames, 10);
  tree.keepLeadingBlanks = true;
  try {
    xmlParseBuffer(&tree, bytes, static_cast<int>(size));
  } catch (const Xml_Exception&) {
    return false;
  }
  if (tree.root()) o.readFromXml(tree.root());
  return true;
}

std::string written(TOptions& o) {
  MxBuff b;
  setXmlEncoding(0);
  xmlBeginBuffer(&b);
  o.writeToXml(0);
  xmlEndWrite();
  return std::string(reinterpret_cast<char*>(b.data), static_cast<std::size_t>(b.length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TOptions first;
  if (!read(first, reinterpret_cast<const char*>(data), size)) return 0;
  std::string once = written(first);
  TOptions second;
  if (!read(second, once.data(), once.size())) std::abort();  // what was written must read
  if (written(second) != once) std::abort();
  return 0;
}
