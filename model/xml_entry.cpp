#include "model/xml_entry.h"

#include <string>
#include <vector>

#include <SysUtils.hpp>

#include "shell/xml_object.h"

namespace entry {

std::unique_ptr<pugi::xml_document> newDocument(const char* rootName) {
  auto doc = std::make_unique<pugi::xml_document>();
  auto decl = doc->append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  doc->append_child(rootName);
  return doc;
}

namespace {
struct StreamWriter : pugi::xml_writer {
  explicit StreamWriter(TStream* s) : stream(s) {}
  void write(const void* data, std::size_t size) override { stream->WriteBuffer(data, static_cast<int>(size)); }
  TStream* stream;
};
}  // namespace

void write(const pugi::xml_document& doc, TStream* stream) {
  StreamWriter w(stream);
  doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  // format_no_declaration: the document carries its own declaration node, written by save.
}

void read(pugi::xml_document& doc, TStream* stream, const char* what) {
  if (!stream) throw EXmlError(String(u"No stream to read ") + String(what) + u" from.");
  std::vector<char> bytes;
  stream->Seek(0, soBeginning);
  char buf[65536];
  for (int n; (n = stream->Read(buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  auto r = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  if (!r) throw EXmlError(String(what) + u" cannot be read: " + String(r.description()) + u".");
}

String formatNumber(double v) {
  TFormatSettings dot;
  dot.DecimalSeparator = u'.';
  return FloatToStr(v, dot);
}

double parseNumber(const String& text) {
  TFormatSettings dot;
  dot.DecimalSeparator = u'.';
  double v;
  if (TryStrToFloat(text, v, dot) || TryStrToFloat(text, v, FormatSettings)) return v;
  throw EConvertError(u"'" + text + u"' is not a valid floating point value");
}

void readText(pugi::xml_node node, const char* name, String& field) {
  if (xml::hasAttribute(node, name)) field = xml::attribute(node, name);
}

void readNumber(pugi::xml_node node, const char* name, double& field) {
  if (xml::hasAttribute(node, name)) field = parseNumber(xml::attribute(node, name));
}

}  // namespace entry
