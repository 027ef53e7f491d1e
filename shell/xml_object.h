// Objects stored as XML elements: the base with its four operations, the named base, the
// helpers that read and write a member as a child element, and whole documents in streams.
// Elements are the platform document's node interfaces.
#pragma once
#include <cstdint>

#include <Classes.hpp>
#include <SysUtils.hpp>
#include <System.hpp>
#include <XMLIntf.hpp>

namespace xml {

// An element of a document; null for none.
typedef _di_IXMLNode Node;

class Interface {
 public:
  virtual ~Interface() = default;
  virtual void load(Node node) = 0;
  virtual void save(Node node) const = 0;
  virtual String tagName() const = 0;
  // Whether there is anything to store; a member that is not set is not written.
  virtual bool isSet() const { return true; }
};

// Loads the member from the first child element named by its tag; without one it keeps its state.
void readChild(Interface& member, Node node);
// Appends a child element named by the member's tag and saves the member into it, when it is set.
void writeChild(const Interface& member, Node node);

class ChildNodes {
 public:
  explicit ChildNodes(Node node) : node_(std::move(node)) {}
  // Appends a child element whose text is the value in decimal; nothing without a node or name.
  void add(const char* name, std::int64_t value);

  // Typed child values (64-bit build, extras64/child_values.cpp). Getters leave the target as it
  // was when the child is missing or its value does not convert; a null node or name does
  // nothing.
  void getInt(const char* name, std::int32_t& target) const;
  void getUInt(const char* name, std::uint32_t& target) const;
  void getBool(const char* name, bool& target) const;
  void getUInt64(const char* name, std::uint64_t& target) const;
  void getText(const char* name, String& target) const;
  Node find(const char* name) const;
  void setInt(const char* name, std::int32_t value);
  void setUInt(const char* name, std::uint32_t value);
  void setBool(const char* name, bool value);
  void setUInt64(const char* name, std::uint64_t value);
  void setText(const char* name, const String& value);

 private:
  Node node_;
};

// Element access in the system's texts.
String nodeName(const Node& node);
bool hasAttribute(const Node& node, const char* name);
String attribute(const Node& node, const char* name);
void setAttribute(const Node& node, const char* name, const String& value);
void setAttribute(const Node& node, const char* name, bool value);  // "true" or "false"
// The element's text: its text and CDATA children joined (comments and the like between them are
// left out); empty without one.
String text(const Node& node);
// Replaces the element's content by the text (nothing for an empty text).
void setText(const Node& node, const String& value);
// True when the element's only content is one text.
bool isTextElement(const Node& node);
Node addChild(const Node& node, const String& name);
// The first child element of that name, or null.
Node firstChild(const Node& node, const String& name);
// Child elements in document order, other kinds of node skipped: the first, and the one after
// an element (of that name when one is given); null at the end.
Node firstElement(const Node& node);
Node nextElement(const Node& element);
Node nextElement(const Node& element, const String& name);

// Text to boolean: "true" or "false" in any letter case, or a number (0 false, else true);
// anything else raises EConvertError.
bool toBool(const String& text);
// An unsigned 32-bit decimal number; anything else raises EConvertError.
std::uint32_t toUInt32(const String& text);
// A signed 32-bit integer as StrToInt reads it; anything else raises EConvertError.
std::int32_t toInt32(const String& text);
// A GUID in its braced form ("{01234567-89AB-CDEF-0123-456789ABCDEF}"); anything else raises
// EConvertError quoting a short start of the text.
TGUID toGuid(const String& text);
// A value from a file as a message quotes it: at most its first `most` characters (a surrogate
// pair never cut in two), then "...".
String shortValue(const String& text, int most = 40);

}  // namespace xml

namespace library {

// A named object stored as XML: a name, a GUID made for every object constructed and the time it
// was constructed.
class Object : public virtual xml::Interface {
 public:
  Object();
  // A new default object of the same class, owned by the caller.
  virtual Object* create() const = 0;

  String name;
  TGUID guid;
  TDateTime created;
  bool flag = false;
};

}  // namespace library

// Parses the document in the stream (from its position) and loads the object from its root
// element. A document that cannot be parsed raises the document's EDOMParseError.
bool loadObjectXml(xml::Interface& object, TStream& stream);
// Writes a UTF-8 document whose root element is named by the object's tag and filled by it.
// False, and nothing written, when anything fails.
bool saveObjectXml(const xml::Interface& object, TStream& stream);

// A stored document that parses but lacks what its format needs.
class EXmlError : public Exception {
 public:
  using Exception::Exception;
};
