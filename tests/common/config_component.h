// A settings component with a published property of each kind the settings store, shared by the
// settings tests and the settings fuzz target.
#pragma once

#include <Classes.hpp>
#include <SysUtils.hpp>
#include <TypInfo.hpp>

#include <string>

#include "common/base/mx_config.h"

enum TShade { shRed, shGreen, shBlue };
typedef Set<TShade, shRed, shBlue> TShades;
inline const TTypeInfo* const kShade = RegisterEnumType<TShade>(u"TShade", {u"shRed", u"shGreen", u"shBlue"});

class TPart : public TCollectionItem {
 public:
  explicit TPart(TCollection* c) : TCollectionItem(c) {}
  AnsiString label;
  int size = 0;
};
inline const TPublished<TPart, TCollectionItem> kPart(u"TPart", {
    Published(u"label", &TPart::label),
    Published(u"size", &TPart::size).NoDefaultValue(),
});

class TOptions : public MX_config {
 public:
  // With a path, Construct<TOptions> loads the file and Free saves it; without one, nothing is
  // read or written but through readFromXml/writeToXml.
  explicit TOptions(const std::u16string& path = u"")
      : MX_config(path.c_str()), parts(new TCollection(ItemClass<TPart>())) {}
  ~TOptions() override {
    delete parts;
    delete list;
  }
  TStrings* GetList() const { return list; }
  TCollection* GetParts() const { return parts; }
  void afterLoad() override { ++afterLoads; }
  // "marks", a list the component defines itself: read whatever it holds, written empty on demand.
  void DefineProperties(TFiler* filer) override {
    MX_config::DefineProperties(filer);
    filer->DefineProperty(
        u"marks",
        [this](TReader* r) {
          r->ReadListBegin();
          while (!r->EndOfList()) r->ReadString();
          r->ReadListEnd();
          marksRead = true;
        },
        [](TWriter* w) {
          w->WriteListBegin();
          w->WriteListEnd();
        },
        writeMarks);
  }

  bool flag = true;
  int count = 8;
  TShade shade = shBlue;
  TShades shades;
  double ratio = 0;
  float single = 0;
  String text;
  AnsiString ansi;
  TStrings* list = new TStringList;
  TCollection* parts;
  bool writeMarks = false;
  bool marksRead = false;
  int afterLoads = 0;
};
inline const TPublished<TOptions, MX_config> kOptions(u"TOptions", {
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
