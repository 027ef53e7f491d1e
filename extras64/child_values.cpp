// Typed child values of xml::ChildNodes, through the run-time library's child-value access.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "shell/xml_object.h"

namespace xml {

namespace {
// The child's value, or false when there is no such child.
bool childValue(const Node& node, const char* name, UnicodeString& value) {
  // The child is looked up first, so a missing child leaves every getter's target unchanged.
  if (!node || !name || !node->GetChildNodes()->FindNode(UnicodeString(name))) return false;
  value = node->ChildValues[UnicodeString(name)];
  return true;
}
}  // namespace

void ChildNodes::getInt(const char* name, std::int32_t& target) const {
  UnicodeString v;
  int n = 0;
  // An absent child, or a text that is not a 32-bit integer, keeps the old target.
  if (childValue(node_, name, v) && TryStrToInt(v, n)) target = n;
}

void ChildNodes::getUInt(const char* name, std::uint32_t& target) const {
  UnicodeString v;
  long long n = 0;
  // Read as 64 bits so that negative values and values too large for 32 bits are refused rather
  // than wrapped.
  if (childValue(node_, name, v) && TryStrToInt64(v, n) && n >= 0 && n <= 0xFFFFFFFFll) target = static_cast<std::uint32_t>(n);
}

void ChildNodes::getBool(const char* name, bool& target) const {
  UnicodeString v;
  if (!childValue(node_, name, v)) return;
  // Trimmed and case-free: "true" and "false", or any integer, nonzero meaning true. " 2 " gives
  // true, and "yes" leaves the target unchanged.
  const UnicodeString t = v.Trim().LowerCase();
  long long n = 0;
  if (t == u"true") target = true;
  else if (t == u"false") target = false;
  else if (TryStrToInt64(t, n)) target = n != 0;
}

void ChildNodes::getUInt64(const char* name, std::uint64_t& target) const {
  UnicodeString v;
  if (!childValue(node_, name, v)) return;
  const std::string s = v.Trim().toUtf8();
  // strtoull would accept a leading minus and negate the value, so such text is refused first.
  // errno then catches overflow, and the end test refuses trailing text such as "12ab".
  if (s.empty() || s[0] == '-') return;
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(s.c_str(), &end, 10);
  if (errno == 0 && end && *end == 0) target = n;
}

void ChildNodes::getText(const char* name, String& target) const {
  UnicodeString v;
  if (childValue(node_, name, v)) target = v;
}

Node ChildNodes::find(const char* name) const {
  if (!node_ || !name) return Node();
  return node_->GetChildNodes()->FindNode(UnicodeString(name));
}

void ChildNodes::setInt(const char* name, std::int32_t value) { setText(name, String(value)); }
void ChildNodes::setUInt(const char* name, std::uint32_t value) { setText(name, String(value)); }
// Writes the texts that getBool reads back.
void ChildNodes::setBool(const char* name, bool value) { setText(name, value ? u"true" : u"false"); }
void ChildNodes::setUInt64(const char* name, std::uint64_t value) {
  setText(name, String(static_cast<unsigned long long>(value)));
}

void ChildNodes::setText(const char* name, const String& value) {
  if (!node_ || !name) return;
  node_->ChildValues[UnicodeString(name)] = value;
}

}  // namespace xml
