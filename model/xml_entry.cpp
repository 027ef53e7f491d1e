#include "model/xml_entry.h"

#include <SysUtils.hpp>
#include <XMLDoc.hpp>

namespace entry {

_di_IXMLDocument newDocument(const char16_t* rootName) {
  _di_IXMLDocument doc = NewXMLDocument(u"1.0");
  doc->Encoding = u"UTF-8";
  doc->AddChild(rootName);
  return doc;
}

void write(const _di_IXMLDocument& doc, TStream* stream) { doc->SaveToStream(stream); }

_di_IXMLDocument read(TStream* stream, const char* what) {
  if (!stream) throw EXmlError(String(u"No stream to read ") + String::fromUtf8(what) + u" from.");
  stream->Seek(0, soBeginning);
  _di_IXMLDocument doc = NewXMLDocument(u"1.0");
  try {
    doc->LoadFromStream(stream);
  } catch (const EDOMParseError& e) {
    throw EXmlError(String::fromUtf8(what) + u" cannot be read: " + e.Message());
  }
  return doc;
}

namespace {
const TFormatSettings& decimalPoint() {
  static const TFormatSettings dot = [] {
    TFormatSettings f;
    f.DecimalSeparator = u'.';
    return f;
  }();
  return dot;
}
}  // namespace

String formatNumber(double v) { return FloatToStr(v, decimalPoint()); }

double parseNumber(const String& text) {
  double v;
  if (TryStrToFloat(text, v, decimalPoint()) || TryStrToFloat(text, v, FormatSettings)) return v;
  throw EConvertError(u"'" + text + u"' is not a valid floating point value");
}

// An empty value is told from an absent attribute by a second look.
void readText(const xml::Node& node, const String& name, String& field) {
  String value = node->GetAttribute(name);
  if (!value.IsEmpty() || node->HasAttribute(name)) field = std::move(value);
}

void readNumber(const xml::Node& node, const String& name, double& field) {
  String value = node->GetAttribute(name);
  if (!value.IsEmpty() || node->HasAttribute(name)) field = parseNumber(value);
}

}  // namespace entry
