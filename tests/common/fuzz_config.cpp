// Reads any bytes as a settings file into a component with a property of each kind; what the
// component then writes must read back into a fresh component and be written the same again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <Classes.hpp>
#include <TypInfo.hpp>

#include "common/base/mx_config.h"
#include "common/base/xml.h"

namespace {

enum TShade { shRed, shGreen, shBlue };
typedef Set<TShade, shRed, shBlue> TShades;
const TTypeInfo* const kShade = RegisterEnumType<TShade>(u"TShade", {u"shRed", u"shGreen", u"shBlue"});

class TPart : public TCollectionItem {
 public:
  explicit TPart(TCollection* c) : TCollectionItem(c) {}
  AnsiString label;
  int size = 0;
};
const TPublished<TPart, TCollectionItem> kPart(u"TPart", {
    Published(u"label", &TPart::label),
    Published(u"size", &TPart::size).NoDefaultValue(),
});

class TOptions : public MX_config {
 public:
  TOptions() : MX_config(u""), parts(ItemClass<TPart>()) {}
  ~TOptions() override { delete list; }
  TStrings* GetList() const { return list; }
  TCollection* GetParts() const { return const_cast<TCollection*>(&parts); }
  bool flag = true;
  int count = 8;
  TShade shade = shBlue;
  TShades shades;
  double ratio = 0;
  float single = 0;
  String text;
  AnsiString ansi;
  TStrings* list = new TStringList;
  TCollection parts;
};
const TPublished<TOptions, MX_config> kOptions(u"TOptions", {
    Published(u"flag", &TOptions::flag).Default(true),
    Published(u"count", &TOptions::count).Default(8),
    Published(u"shade", &TOptions::shade).Default(shBlue),
    Published(u"shades", &TOptions::shades).Default(TShades()),
    Published(u"ratio", &TOptions::ratio),
    Published(u"single", &TOptions::single),
    Published(u"text", &TOptions::text),
    Published(u"ansi", &TOptions::ansi),
    Published(u"list", &TOptions::GetList),
    Published(u"parts", &TOptions::GetParts),
});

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
