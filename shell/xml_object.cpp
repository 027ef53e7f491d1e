/*
 * Wraps the platform's XML node interface in free helpers. They read and write members as child
 * elements, walk child elements, and turn element text into booleans, unsigned and signed integers
 * and GUIDs. Conversion errors quote a shortened copy of the value. Whole objects go through
 * streams: loading parses with whitespace kept and passes the root element to the object's load.
 * Saving builds an indented UTF-8 document in memory and copies it to the stream only once it is
 * complete.
 */
#include "shell/xml_object.h"

#include <string>

#include <XMLDoc.hpp>

namespace xml {

namespace {
String ascii(const char* s) { return String::fromUtf8(s); }
// Only text and CDATA nodes count as text, so comments and processing instructions between them
// are dropped when the pieces are joined.
bool isText(const Node& n) { return n->GetNodeType() == ntText || n->GetNodeType() == ntCData; }
}  // namespace

void readChild(Interface& member, Node node) {
  if (!node) return;
  // Only the first child carrying the member's tag is loaded; with none, the member keeps the
  // state it had.
  if (Node child = firstChild(node, member.tagName())) member.load(child);
}

void writeChild(const Interface& member, Node node) {
  // An unset member writes no element at all, so readChild later leaves that member at its prior
  // state.
  if (!node || !member.isSet()) return;
  member.save(addChild(node, member.tagName()));
}

void ChildNodes::add(const char* name, std::int64_t value) {
  if (!node_ || !name) return;
  node_->AddChild(ascii(name))->Text = String::fromUtf8(std::to_string(value));
}

String nodeName(const Node& node) { return node->GetNodeName(); }

bool hasAttribute(const Node& node, const char* name) { return node->HasAttribute(ascii(name)); }

String attribute(const Node& node, const char* name) { return node->GetAttribute(ascii(name)); }

void setAttribute(const Node& node, const char* name, const String& value) { node->SetAttribute(ascii(name), value); }

void setAttribute(const Node& node, const char* name, bool value) { setAttribute(node, name, String(value ? u"true" : u"false")); }

String text(const Node& node) {
  if (node->GetIsTextElement()) return node->GetText();  // one text or none, without a node for it
  // A text in pieces, as other XML programs write it (several CDATA sections, a comment or a
  // processing instruction inside it): the pieces joined.
  String joined;
  for (Node c = node->GetChildNodes()->First(); c; c = c->NextSibling())
    if (isText(c)) joined += c->GetNodeValue();
  return joined;
}

void setText(const Node& node, const String& value) { node->Text = value; }

bool isTextElement(const Node& node) { return node->HasChildNodes() && node->GetIsTextElement(); }

Node addChild(const Node& node, const String& name) { return node->AddChild(name); }

Node firstChild(const Node& node, const String& name) { return node->GetChildNodes()->FindNode(name); }

Node firstElement(const Node& node) {
  Node c = node->GetChildNodes()->First();
  while (c && c->GetNodeType() != ntElement) c = c->NextSibling();
  return c;
}

Node nextElement(const Node& element) {
  Node c = element->NextSibling();
  while (c && c->GetNodeType() != ntElement) c = c->NextSibling();
  return c;
}

Node nextElement(const Node& element, const String& name) {
  Node c = nextElement(element);
  while (c && c->GetNodeName() != name) c = nextElement(c);
  return c;
}

bool toBool(const String& text) {
  String t = text.Trim();
  // SameText ignores letter case and the text is trimmed first, so " TRUE " gives true.
  if (SameText(t, u"true")) return true;
  if (SameText(t, u"false")) return false;
  double v = 0;
  TFormatSettings point;
  // A number is tried with the current format settings, then with a default-constructed
  // TFormatSettings; "0" gives false and "-1" gives true.
  if (TryStrToFloat(t, v) || TryStrToFloat(t, v, point)) return v != 0;
  throw EConvertError(u"'" + shortValue(text) + u"' is not a valid boolean value");
}

std::uint32_t toUInt32(const String& text) {
  const std::u16string& s = text.str();
  std::uint64_t v = 0;
  // At most ten digits keeps v far below the 64-bit limit. The range check then accepts
  // "4294967295" and rejects "4294967296". Signs, blanks and empty text fail.
  bool ok = !s.empty() && s.size() <= 10;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') {
      ok = false;
      break;
    }
    v = v * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  if (!ok || v > 0xFFFFFFFFull)
    throw EConvertError(u"'" + shortValue(text) + u"' is not a valid integer value");
  return static_cast<std::uint32_t>(v);
}

std::int32_t toInt32(const String& text) {
  int v = 0;
  if (!TryStrToInt(text, v)) throw EConvertError(u"'" + shortValue(text) + u"' is not a valid integer value");
  return v;
}

TGUID toGuid(const String& text) {
  try {
    return StringToGUID(text);
  } catch (const EConvertError&) {
    // The platform's own message is replaced by one quoting at most a short start of the text.
    throw EConvertError(u"'" + shortValue(text) + u"' is not a valid GUID value");
  }
}

String shortValue(const String& text, int most) {
  if (text.Length() <= most) return text;
  // A surrogate pair is not cut in two.
  const char16_t last = text[most];
  // When the character at position most is a high surrogate, the cut moves back by one. For
  // example, with most 40, the result is 39 characters plus "...".
  const int n = last >= 0xD800 && last <= 0xDBFF ? most - 1 : most;
  return text.SubString(1, n) + u"...";
}

}  // namespace xml

namespace library {

// Each construction, including one through create(), draws a fresh GUID and the current time.
Object::Object() : created(Now()) { CreateGUID(guid); }

}  // namespace library

bool loadObjectXml(xml::Interface& object, TStream& stream) {
  TXMLDocument doc(static_cast<TComponent*>(nullptr));
  // A text of blanks alone (a name, a title) is a text as written.
  doc.SetParseOptions(doc.GetParseOptions() << poPreserveWhiteSpace);
  // Parse errors are not caught here, so true is returned only after a successful parse and load.
  doc.LoadFromStream(&stream);
  object.load(doc.GetDocumentElement());
  return true;
}

bool saveObjectXml(const xml::Interface& object, TStream& stream) {
  try {
    TXMLDocument doc(static_cast<TComponent*>(nullptr));
    doc.SetOptions(doc.GetOptions() << doNodeAutoIndent);
    doc.SetActive(true);
    doc.SetEncoding(u"UTF-8");
    object.save(doc.AddChild(object.tagName()));
    TMemoryStream bytes;
    doc.SaveToStream(&bytes);
    // Bytes reach the caller's stream only after the whole document is saved, so a failure earlier
    // writes nothing.
    stream.WriteBuffer(bytes.GetMemory(), static_cast<int>(bytes.GetSize()));
    return true;
  } catch (...) {
    return false;
  }
}
