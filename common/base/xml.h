// The common library's small XML DOM for 8-bit Windows-1250 documents: a tree of element
// nodes read by a hand-written state machine, and a writer into a byte buffer.
#pragma once
#include "common/base/buffers.h"
#include "common/base/tree.h"

class Xml_Tree;

// An error of the reader; the message ends with a line feed.
class Xml_Exception {
 public:
  explicit Xml_Exception(const char* message);
  Xml_Exception(const Xml_Exception& other);
  Xml_Exception& operator=(const Xml_Exception& other);
  ~Xml_Exception();
  const char* message() const { return message_ ? message_ : ""; }

 private:
  char* message_;
};

struct Xml_Attribute {
  char* name;     // kept only when the name is not in the table
  int nameIndex;  // position in the name table, -1 when not in it
  char* value;    // Windows-1250
};

class Xml_Tree_Node : public Smp_Node {
 public:
  enum : int { notInTable = -1, cdata = -2 };

  Xml_Tree_Node();
  ~Xml_Tree_Node() override;
  int dump(int depth) const override;

  // The table's spelling when the index lies in the table, else the own name (null if none).
  const char* name() const;
  void setName(const char* text);
  int nameIndex() const { return nameIndex_; }
  void setNameIndex(int index);
  const char* text() const { return text_; }
  // Stores a copy converted from the current encoding kind.
  void setText(const char* text);
  void addAttribute(const char* name, const char* value);
  // The first attribute whose name equals the given one byte for byte, or null.
  const char* attribute(const char* name) const;
  int attributeCount() const { return attributes_.count; }
  const Xml_Attribute& attributeAt(int i) const { return attributes_.get<Xml_Attribute>(i); }
  const char* attributeName(int i) const;
  void clear();

  Xml_Tree* document() const;
  Xml_Tree_Node* firstChildNode() const { return static_cast<Xml_Tree_Node*>(firstChild); }
  Xml_Tree_Node* nextSiblingNode() const { return static_cast<Xml_Tree_Node*>(nextSibling); }

 private:
  int nameIndex_ = notInTable;
  char* name_ = nullptr;
  char* text_ = nullptr;
  Dptr_vct attributes_;
};

// One entry of a tag-name table: the table lists the names sorted by name (compared without
// case, equal names in their given order) with each name's index in the given list, and entry
// i also holds the place in the table of the name whose index is i.
struct Xml_Tag {
  int index;
  int position;
  char* name;
};
// A new table of count entries (copies of the names; a null name reads as ""), freed with
// freeTagTable; null for a count of 0 or less.
Xml_Tag* buildTagTable(const char* const* names, int count);
void freeTagTable(Xml_Tag* table, int count);

// Called with the message of a parse error that parseMemory answers with false; does nothing
// unless set.
extern void (*xmlParseErrorHook)(const char* message);

class Xml_Tree : public Smp_Tree {
 public:
  // The table of known names, interned without case.
  Xml_Tree(const char* const* names, int count);
  // (64-bit build) Fills names[0 .. count - 2] from the callback, builds the table over all
  // count entries and keeps leading blanks.
  Xml_Tree(const char** names, int count, const char* (*nameOf)(int index));
  ~Xml_Tree() override;

  // Position in the given list of a name (compared without case), or -1.
  int lookup(const char* name) const;
  // The name of a given position, or null.
  const char* nameAt(int index) const;
  int nameCount() const { return count_; }
  Xml_Tree_Node* root() const { return static_cast<Xml_Tree_Node*>(first); }
  // Parses one top-level element from memory (the encoding kind set to utf-8) into a new root;
  // a parse error goes to xmlParseErrorHook and answers false, with the tree as it was.
  bool parseMemory(const char* bytes, int count);

  // When set, an element's text keeps the white space it begins with.
  bool keepLeadingBlanks = false;

 private:
  Xml_Tag* tags_ = nullptr;
  int count_ = 0;
};

// Deepest element nesting the reader accepts.
constexpr int xmlMaxDepth = 256;

// Encoding kinds: 0 "none", 1 "iso-8859-2", 2 "utf-8"; shared by reader and writer.
void setXmlEncoding(int kind);
int xmlEncoding();

// Reads the whole file (exclusive, existing) and parses it; false when it cannot be opened.
// Errors of the document raise Xml_Exception.
bool xmlParseFile(Xml_Tree* tree, const WCHAR* path);
// Parses one top-level element into a new root node of the tree.
bool xmlParseBuffer(Xml_Tree* tree, const char* bytes, int length);

// Writing, one output at a time. Tag names by index come from a callback or from a copy of a
// names table, installed when the output begins and forgotten by xmlEndWrite.
typedef const char* (*XmlNameCallback)(int index);
void xmlBeginBuffer(MxBuff* buffer);
// Into the buffer (emptied first), with tag names from the table.
void xmlBeginBuffer(MxBuff* buffer, const char* const* names, int count);
// Installs the callback (when given) or the names, sets whether a carriage return and line
// feed in written text becomes "<br/>", and writes the declaration into the current output.
void xmlWriteHeader(const char* const* names, int count, XmlNameCallback nameOf, bool breaks);
// The name of a tag index ("" when unknown).
const char* xmlTagName(int index);
void xmlPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void xmlPutChar(char c);
void xmlWriteText(const char* text);
// The text escaped for an attribute value: a line break stays a carriage return dropped and a
// line feed, never "<br/>", which no attribute may hold.
void xmlWriteAttributeText(const char* text);
// Ends the document; false when its target could not take it whole (a file target then leaves
// the file as it was). A buffer, or no document at all, answers true.
bool xmlEndWrite();

// A writer output other than a plain byte buffer: every written run of bytes goes to write, and
// xmlEndWrite calls end once and answers what end answers (whether the document reached its
// place). Modes: 1 plain file, 2 packed file, 3 byte buffer.
struct XmlTarget {
  int mode;
  bool breaks;  // a carriage return and line feed in written text becomes "<br/>"
  void (*write)(void* context, const char* bytes, int length);
  bool (*end)(void* context);
  void* context;
};
// Starts a document on the target and writes its declaration, with the tag names as
// xmlWriteHeader installs them.
void xmlBeginTarget(const XmlTarget& target);
void xmlBeginTarget(const XmlTarget& target, const char* const* names, int count, XmlNameCallback nameOf);
// 0 when nothing is being written, 3 for xmlBeginBuffer, else the target's mode.
int xmlOutputMode();

int xmlTextToInt(const char* text);
int xmlAttributeInt(const Xml_Tree_Node* node, const char* name, int defaultValue);
double xmlTextToDouble(const char* text);
