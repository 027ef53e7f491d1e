/*
 * Reads typed values out of nodes of the XML document model. The values are integers, doubles,
 * 64-bit hex numbers, dates, Base64 buffers and bit strings, taken from node text or from
 * attributes found by name or by tag id. Lookups by tag id go through attributeValueById, which
 * walks the node's attributes. Numbers are parsed by scanInt and scanDouble, which fall back to a
 * default. The functions named New or withCrlf answer malloc copies that the caller frees; the
 * others answer text held by the node.
 */
#include "extras64/xml_values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/codepage.h"
#include "extras64/csv_file.h"
#include "extras64/number_format.h"

int attributeCount(const Xml_Tree_Node* node) { return node ? node->attributeCount() : 0; }
// Unlike attributeCount, this makes no null check: the node must be non-null and the index in
// range.
const Xml_Attribute& attributeAt(const Xml_Tree_Node* node, int index) { return node->attributeAt(index); }

char* attributeValueById(const Xml_Tree_Node* node, int tagId) {
  if (!node) return nullptr;
  for (int i = 0; i < node->attributeCount(); ++i)
    if (node->attributeAt(i).nameIndex == tagId) return node->attributeAt(i).value;
  return nullptr;
}

namespace {
char* byName(const Xml_Tree_Node* node, const char* name) {
  return node && name ? const_cast<char*>(node->attribute(name)) : nullptr;
}
int scanInt(const char* text, int defaultValue) {
  int v = 0;
  // sscanf reads a leading number and ignores the rest, so "12px" gives 12; null text or text with
  // no number gives the default.
  return text && std::sscanf(text, "%d", &v) == 1 ? v : defaultValue;
}
double scanDouble(const char* text, double defaultValue) {
  double v = 0;
  return text && std::sscanf(text, "%lf", &v) == 1 ? v : defaultValue;
}
char* copyOf(const char* text) {
  if (!text) return nullptr;
  // The copy includes the terminating zero; a failed malloc gives null.
  const std::size_t n = std::strlen(text) + 1;
  char* out = static_cast<char*>(std::malloc(n));
  if (out) std::memcpy(out, text, n);
  return out;
}
}  // namespace

// A missing node, missing text or text with no number gives 0.
int textAsInt(const Xml_Tree_Node* node) { return scanInt(node ? node->text() : nullptr, 0); }
double textAsDouble(const Xml_Tree_Node* node) { return scanDouble(node ? node->text() : nullptr, 0.0); }
int attrIntById(const Xml_Tree_Node* node, int tagId, int defaultValue) { return scanInt(attributeValueById(node, tagId), defaultValue); }
std::uint64_t attrHex64(const Xml_Tree_Node* node, const char* name) { return parseHex64(byName(node, name)); }
std::uint64_t attrHex64ById(const Xml_Tree_Node* node, int tagId) { return parseHex64(attributeValueById(node, tagId)); }
double attrDouble(const Xml_Tree_Node* node, const char* name, double defaultValue) {
  return scanDouble(byName(node, name), defaultValue);
}
double attrDoubleById(const Xml_Tree_Node* node, int tagId, double defaultValue) {
  return scanDouble(attributeValueById(node, tagId), defaultValue);
}
bool isTrueText(const char* text) { return text && std::strcmp(text, "true") == 0; }

void attrDateById(TDateTime& target, const Xml_Tree_Node* node, int tagId) {
  const char* value = attributeValueById(node, tagId);
  TDateTime d;
  // TryStrToDateTime reads the text with the current locale's format settings; a failed parse
  // falls back to Date(), today with time zero.
  target = value && TryStrToDateTime(UnicodeString(value), d) ? d : Date();
}

MxBuff* textBase64(const Xml_Tree_Node* node) {
  const char* t = node ? node->text() : nullptr;
  // A null node or text is passed on to decodeBase64 as a null pointer with length 0.
  return decodeBase64(t, t ? static_cast<int>(std::strlen(t)) : 0);
}

char* attrFromUtf8(const Xml_Tree_Node* node, const char* name) { return utf8_2_w1250(byName(node, name)); }
char* attrFromUtf8ById(const Xml_Tree_Node* node, int tagId) { return utf8_2_w1250(attributeValueById(node, tagId)); }
char* attrNewFromUtf8(const Xml_Tree_Node* node, const char* name) { return copyOf(attrFromUtf8(node, name)); }
char* attrNewFromUtf8ById(const Xml_Tree_Node* node, int tagId) { return copyOf(attrFromUtf8ById(node, tagId)); }
char* newFromUtf8(char* text) { return copyOf(utf8_2_w1250(text)); }
char* attrNewById(const Xml_Tree_Node* node, int tagId) { return copyOf(attributeValueById(node, tagId)); }

char* withCrlf(const char* text) {
  if (!text) return nullptr;
  std::string out;
  for (const char* p = text; *p; ++p) {
    // Carriage returns are dropped first, so CR LF input does not become CR CR LF: "a\r\nb" and
    // "a\nb" both give "a\r\nb".
    if (*p == '\r') continue;
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return copyOf(out.c_str());
}

// Line ends are normalised on a new copy before it is converted.
char* newWithCrlfFromUtf8(const char* text) { return utf8_2_w1250(withCrlf(text)); }

void assignFromUtf8Crlf(MxStr& target, const char* text) {
  char* t = newWithCrlfFromUtf8(text);
  target.assign(t);
  std::free(t);
}

void assignAttrUtf8Crlf(MxStr& target, const Xml_Tree_Node* node, int tagId) {
  const char* value = attributeValueById(node, tagId);
  // An absent or empty attribute leaves the target unchanged.
  if (value && *value) assignFromUtf8Crlf(target, value);
}

const char* bitsToText(const std::uint8_t* first, const std::uint8_t* last) {
  char* out = nextResultBuffer();
  int n = 0;
  // '0' | byte gives '0' for 0 and '1' for 1, since '0' is 0x30. last is inclusive, and the text
  // stops at kResultSize - 1 characters.
  for (const std::uint8_t* p = first; p <= last && n < kResultSize - 1; ++p) out[n++] = static_cast<char>('0' | *p);
  out[n] = 0;
  return out;
}

void attrBitsById(const Xml_Tree_Node* node, int tagId, std::uint8_t* first, std::uint8_t* last) {
  const char* value = attributeValueById(node, tagId);
  if (!value) return;
  // Stops at whichever ends first, the value or the bytes, and leaves later bytes untouched: "101"
  // read into five bytes sets three of them.
  for (std::uint8_t* p = first; p <= last && *value; ++p, ++value) *p = *value != '0' ? 1 : 0;
}
