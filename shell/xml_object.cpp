#include "shell/xml_object.h"

#include <sstream>
#include <string>
#include <vector>

namespace xml {

namespace {
std::string utf8(const String& s) { return s.toUtf8(); }
}  // namespace

void readChild(Interface& member, Node node) {
  if (!node) return;
  Node child = firstChild(node, member.tagName());
  if (child) member.load(child);
}

void writeChild(const Interface& member, Node node) {
  if (!node || !member.isSet()) return;
  member.save(addChild(node, member.tagName()));
}

void ChildNodes::add(const char* name, std::int64_t value) {
  if (!node_ || !name) return;
  node_.append_child(name).text().set(std::to_string(value).c_str());
}

String nodeName(Node node) { return String::fromUtf8(node.name()); }

bool hasAttribute(Node node, const char* name) { return static_cast<bool>(node.attribute(name)); }

String attribute(Node node, const char* name) { return String::fromUtf8(node.attribute(name).value()); }

void setAttribute(Node node, const char* name, const String& value) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a.set_value(utf8(value).c_str());
}

void setAttribute(Node node, const char* name, bool value) { setAttribute(node, name, String(value ? u"true" : u"false")); }

String text(Node node) { return String::fromUtf8(node.text().get()); }

void setText(Node node, const String& value) {
  if (!value.IsEmpty()) {
    node.text().set(utf8(value).c_str());
    return;
  }
  for (Node c = node.first_child(); c;) {
    Node next = c.next_sibling();
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) node.remove_child(c);
    c = next;
  }
}

bool isTextElement(Node node) {
  Node first = node.first_child();
  return first && !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata);
}

Node addChild(Node node, const String& name) { return node.append_child(utf8(name).c_str()); }

Node firstChild(Node node, const String& name) { return node.child(utf8(name).c_str()); }

bool toBool(const String& text) {
  String t = text.Trim();
  if (SameText(t, u"true")) return true;
  if (SameText(t, u"false")) return false;
  double v = 0;
  TFormatSettings point;
  if (TryStrToFloat(t, v) || TryStrToFloat(t, v, point)) return v != 0;
  throw EConvertError(u"'" + text + u"' is not a valid boolean value");
}

std::uint32_t toUInt32(const String& text) {
  const std::u16string& s = text.str();
  std::uint64_t v = 0;
  bool ok = !s.empty() && s.size() <= 10;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') {
      ok = false;
      break;
    }
    v = v * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  if (!ok || v > 0xFFFFFFFFull) throw EConvertError(u"'" + text + u"' is not a valid integer value");
  return static_cast<std::uint32_t>(v);
}

}  // namespace xml

namespace library {

Object::Object() : created(Now()) { CreateGUID(guid); }

}  // namespace library

bool loadObjectXml(xml::Interface& object, TStream& stream) {
  std::int64_t size = stream.Size - stream.Position;
  std::vector<char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int>(bytes.size()));
  pugi::xml_document doc;
  pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
  if (!r) throw EXmlError(String(u"XML parse error: ") + String::fromUtf8(r.description()));
  object.load(doc.document_element());
  return true;
}

bool saveObjectXml(const xml::Interface& object, TStream& stream) {
  try {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    xml::Node root = doc.append_child(object.tagName().toUtf8().c_str());
    object.save(root);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    std::string s = out.str();
    stream.WriteBuffer(s.data(), static_cast<int>(s.size()));
    return true;
  } catch (...) {
    return false;
  }
}
