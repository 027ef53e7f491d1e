/*
 * Reads a byte buffer or file into a tree of element nodes and writes documents into a byte buffer
 * or a target's callbacks. Reading runs a character state machine per element, recursing for each
 * child and converting text and attribute values from the encoding kind the declaration names.
 * Writing keeps its destination, tag names and line-break setting in file-level state. A begin
 * call sets that state and writes the declaration, the print and text calls append to it, and
 * xmlEndWrite tears it down. The encoding kind is one shared value: a parse sets it, and a later
 * write reads it.
 */
#include "common/base/xml.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <locale.h>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/codepage.h"
#include "common/base/files.h"
#include "common/base/localization.h"

namespace {

// Set to 2 at the start of each parse, changed by an encoding declaration, and read by both
// convertedCopy and xmlWriteText.
int encodingKind = 0;
// Where written bytes go; while it is null, every write call does nothing.
MxBuff* output = nullptr;
// A target's document is gathered in a scratch buffer and handed on after every output call.
XmlTarget target{};
// Emptied each time handOn passes its bytes on, so it only ever holds bytes the target has not yet
// received.
MxBuff* scratch = nullptr;
// When set, xmlWriteText turns a carriage return followed by a line feed into "<br/>".
bool textBreaks = false;
// The tag names of the document being written: a callback, or a copy of a names table.
std::vector<std::string> tagNames;
XmlNameCallback nameCallback = nullptr;

// Runs after every write call, so a target receives the document in small pieces rather than all
// at the end.
void handOn() {
  if (target.write && scratch && scratch->length > 0) {
    target.write(target.context, reinterpret_cast<const char*>(scratch->data), scratch->length);
    scratch->length = 0;
  }
}

// The UTF-8 bytes of a Windows-1250 byte from 0x80 on (undefined ones become '?'); the count.
int utf8OfW1250(std::uint8_t b, char* out) {
  // Only bytes of 0x80 and up reach this function. A failed conversion, or a result below 0x80,
  // becomes '?', so the one-byte branch only ever writes '?'. Example: w = 0x0105 gives 0xC0|4 =
  // 0xC4 and 0x80|5 = 0x85.
  WCHAR w = 0;
  const char c = static_cast<char>(b);
  if (MultiByteToWideChar(1250, 0, &c, 1, &w, 1) != 1 || w < 0x80) w = u'?';
  if (w < 0x80) {
    out[0] = static_cast<char>(w);
    return 1;
  }
  if (w < 0x800) {
    out[0] = static_cast<char>(0xC0 | (w >> 6));
    out[1] = static_cast<char>(0x80 | (w & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (w >> 12));
  out[1] = static_cast<char>(0x80 | ((w >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (w & 0x3F));
  return 3;
}

// Lowers ASCII letters only; every other byte compares as it is.
char lowerC(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

int compareNoCaseC(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = lowerC(*a), y = lowerC(*b);
    // Bytes are compared as unsigned, so bytes of 0x80 and up sort after ASCII.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    if (!x) return 0;
  }
}

// A heap copy converted from the current encoding kind.
char* convertedCopy(const char* text) {
  char* c = strDup(text ? text : "");
  // Kind 0 leaves the copy as it is.
  if (encodingKind == 1) iso2ToW1250(c);
  else if (encodingKind == 2) utf8_2_w1250(c);
  return c;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }

// Characters of a memory range; carriage returns are skipped, lines count from 0 and the
// first character of a line is column 1.
class Reader {
 public:
  Reader(const char* bytes, int length) : p_(bytes), end_(bytes + (length > 0 ? length : 0)) {}
  bool get(char& c) {
    // Pushed-back characters come out last in, first out, and they do not move the line or column
    // again.
    if (pushed_.length() > 0) {
      c = pushed_.c_str()[pushed_.length() - 1];
      pushed_.truncate(pushed_.length() - 1);
      return true;
    }
    while (p_ < end_ && *p_ == '\r') ++p_;
    if (p_ >= end_) return false;
    c = *p_++;
    if (c == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
    return true;
  }
  // NUL bytes are never given back (the push-back store is a zero-terminated text).
  void unget(char c) {
    if (c) pushed_.appendChar(c);
  }
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  const char* p_;
  const char* end_;
  int line_ = 0;
  int column_ = 0;
  MxStr pushed_;
};

// The parser's states: the stack keeps the state to return to after a tag, entity, comment or
// declaration.
enum State : std::uint8_t {
  Start,
  TagOpen,
  TagName,
  InTag,
  AttrName,
  AfterAttrName,
  BeforeValue,
  AttrValue,
  EmptyTagEnd,
  Content,
  Entity,
  EndTag,
  Comment,
  Declaration,
  CData,
};

// A stack of states: capacity 4, doubling; an empty stack pops Start.
class StateStack {
 public:
  ~StateStack() { std::free(items_); }
  void push(State s) {
    if (count_ >= capacity_) {
      capacity_ = capacity_ ? capacity_ * 2 : 4;
      // State is one byte wide, so the capacity is also the byte count.
      items_ = static_cast<State*>(std::realloc(items_, static_cast<std::size_t>(capacity_)));
      if (!items_) outOfMemoryStop();
    }
    items_[count_++] = s;
  }
  State pop() { return count_ > 0 ? items_[--count_] : Start; }

 private:
  State* items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char* format, ...) {
  char msg[512];
  va_list ap;
  va_start(ap, format);
  // The message is cut to fit 512 bytes, and its terminator always stays in the buffer.
  const int n = std::vsnprintf(msg, sizeof msg, format, ap);
  va_end(ap);
  if (n >= static_cast<int>(sizeof msg)) msg[sizeof msg - 2] = '\n';  // a cut message still ends its line
  throw Xml_Exception(msg);
}

// The Windows-1250 byte of a decimal character reference, '?' when the code page lacks it, 0
// for none: a hexadecimal reference ("&#x41;") and any other text that is no decimal number
// give nothing.
char referencedByte(const char* ref) {
  // ref starts with '#', which is skipped. The value is capped while digits are read, so a long
  // run of digits cannot overflow.
  const char* digits = ref + 1;
  if (!*digits) return 0;
  unsigned long cp = 0;
  for (const char* d = digits; *d; ++d) {
    if (*d < '0' || *d > '9') return 0;
    cp = cp * 10 + static_cast<unsigned long>(*d - '0');
    if (cp > 0x10FFFF) return '?';
  }
  if (cp == 0) return 0;
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp > 0xFFFF) return '?';
  WCHAR w = static_cast<WCHAR>(cp);
  char b = '?';
  BOOL lossy = FALSE;
  // Code points of 0x80 up to 0xFFFF go through the ANSI code page. A code point it cannot map
  // exactly becomes '?'.
  if (WideCharToMultiByte(CP_ACP, 0, &w, 1, &b, 1, nullptr, &lossy) != 1 || lossy) return '?';
  return b;
}

char decodeEntity(const MxStr& name, const Reader& r) {
  const char* n = name.c_str();
  // Entity names match without regard to case, so "&LT;" also gives '<'.
  if (compareNoCaseC(n, "lt") == 0) return '<';
  if (compareNoCaseC(n, "gt") == 0) return '>';
  if (compareNoCaseC(n, "amp") == 0) return '&';
  if (compareNoCaseC(n, "quot") == 0) return '"';
  if (compareNoCaseC(n, "apos") == 0) return '\'';
  if (n[0] == '#') return referencedByte(n);
  fail("Unknown entity: %.64s; near line %d, column %d\n", n, r.line(), r.column());
}

class Parser {
 public:
  Parser(Xml_Tree* tree, Reader& reader) : tree_(tree), r_(reader) {}

  void element(Xml_Tree_Node* parent, int depth) {
    // xmlParseBuffer starts the root at depth 1, so at most xmlMaxDepth elements can nest.
    if (depth > xmlMaxDepth)
      fail("Elements nested deeper than %d near line %d, column %d\n", xmlMaxDepth, r_.line(), r_.column());
    // The node joins the tree before it is named or filled, so a parse that fails still leaves it
    // there for parseMemory to remove.
    auto* node = new Xml_Tree_Node();
    if (parent) parent->addLastChild(node);
    else tree_->addRoot(node);

    MxStr text, attrName, entity;
    StateStack stack;
    State state = Start;
    char quote = '"';
    // An element counts as named once it has a table index or a name of its own.
    auto named = [&] { return node->nameIndex() >= 0 || node->name() != nullptr; };
    auto nameFromText = [&] {
      node->setName(text.c_str());
      text.clear();
    };
    // The loop leaves only through a return or through fail. Input that runs out before the close
    // tag fails.
    for (;;) {
      char c;
      if (!r_.get(c)) fail("Missing end tag near line %d, column %d\n", r_.line(), r_.column());
      switch (state) {
        case Start:
          if (c == '<') {
            stack.push(Content);
            state = TagOpen;
          }
          break;
        case TagOpen:
          if (c == '/') {
            state = EndTag;
          } else if (c == '?') {
          } else if (named()) {
            // The second '<' of an already named element begins a child. Both characters go back
            // in reverse order, so the child reads '<' first, then c.
            stack.pop();
            r_.unget(c);
            r_.unget('<');
            element(node, depth + 1);
            // The stack is empty at this point, so this pop gives Start, and bytes up to the next
            // '<' are skipped.
            state = stack.pop();
          } else {
            text.appendChar(c);
            state = TagName;
          }
          break;
        case TagName:
          if (c == '>') {
            nameFromText();
            state = stack.pop();
          } else if (c == '/') {
            state = EmptyTagEnd;
          } else if (c == '-' && text.equals("!-")) {
            state = Comment;
          } else if (c == '[' && text.equals("![CDATA")) {
            text.clear();
            state = CData;
          } else if (c == 'E' && text.equals("!DOCTYP")) {
            text.clear();
            state = Declaration;
          } else if (isBlank(c)) {
            nameFromText();
            state = InTag;
          } else {
            text.appendChar(c);
          }
          break;
        case InTag:
          if (c == '>') state = stack.pop();
          else if (c == '/') state = EmptyTagEnd;
          else if (c == '?') state = Declaration;
          else if (!isBlank(c)) {
            text.appendChar(c);
            state = AttrName;
          }
          break;
        case AttrName:
          if (isBlank(c) || c == '=') {
            attrName.assign(text.c_str());
            text.clear();
            state = c == '=' ? BeforeValue : AfterAttrName;
          } else {
            text.appendChar(c);
          }
          break;
        case AfterAttrName:
          if (c == '=') state = BeforeValue;
          else if (!isBlank(c)) fail("Error in attribute processing near line %d, column %d\n", r_.line(), r_.column());
          break;
        case BeforeValue:
          if (c == '"' || c == '\'') {
            quote = c;
            state = AttrValue;
          } else if (!isBlank(c)) {
            fail("Error in attribute processing near line %d, column %d\n", r_.line(), r_.column());
          }
          break;
        case AttrValue:
          if (c == quote) {
            node->addAttribute(attrName.c_str(), text.c_str());
            text.clear();
            state = InTag;
          } else if (c == '\n') {
            // The reader drops carriage returns, so each stored line break becomes CR LF again.
            text.appendChar('\r');
            text.appendChar('\n');
          } else if (c == ' ' || c == '\t') {
            text.appendChar(' ');
          } else if (c == '&') {
            stack.push(AttrValue);
            entity.clear();
            state = Entity;
          } else {
            text.appendChar(c);
          }
          break;
        case EmptyTagEnd:
          if (!named()) nameFromText();
          if (c == '>') return;
          fail("Expected > for tag <%.64s/> near line %d, column %d\n", node->name() ? node->name() : "", r_.line(),
               r_.column());
        case Content:
          // Leading white space of the content is dropped unless the tree keeps it.
          if (isBlank(c) && text.empty() && !tree_->keepLeadingBlanks) {
          } else if (c == '<') {
            stack.push(Content);
            if (!text.empty()) {
              // Text gathered so far is stored when a tag begins. A later run of text replaces it.
              node->setText(text.c_str());
              text.clear();
            }
            state = TagOpen;
          } else if (c == '&') {
            stack.push(Content);
            entity.clear();
            state = Entity;
          } else if (c == '\n') {
            text.appendChar('\r');
            text.appendChar('\n');
          } else {
            text.appendChar(c);
          }
          break;
        case Entity:
          if (c == ';') {
            // A numeric reference that gives nothing passes 0 on as the character.
            text.appendChar(decodeEntity(entity, r_));
            state = stack.pop();
          } else {
            entity.appendChar(c);
          }
          break;
        case EndTag:
          if (c == '>') {
            stack.pop();
            // The closing name must equal the element's name without regard to case, through
            // lstrcmpiA.
            if (lstrcmpiA(text.c_str(), node->name() ? node->name() : "") == 0) return;
            fail("Mismatched close tag near line %d, column %d\n", r_.line(), r_.column());
          }
          text.appendChar(c);
          break;
        case Comment:
          if (c == '>' && text.endsWith("--")) {
            text.clear();
            state = stack.pop();
          } else {
            text.appendChar(c);
          }
          break;
        case Declaration:
          if (c == '>') {
            // Encoding names match exactly. Any other value leaves the current kind as it is.
            if (const char* e = node->attribute("encoding")) {
              if (std::strcmp(e, "none") == 0) encodingKind = 0;
              else if (std::strcmp(e, "iso-8859-2") == 0) encodingKind = 1;
              else if (std::strcmp(e, "utf-8") == 0) encodingKind = 2;
            }
            // Clearing drops the "xml" name and the declaration's attributes, so the real element
            // starts out empty.
            node->clear();
            state = stack.pop();
            // After a declaration, the element's own start tag is still to come.
            if (state == Content) state = Start;
          }
          break;
        case CData:
          if (c == '>' && text.endsWith("]]")) {
            // Example: "<![CDATA[a<b]]>" leaves "a<b]]", and the cut gives "a<b".
            text.truncate(text.length() - 2);
            node->setNameIndex(Xml_Tree_Node::cdata);
            node->setText(text.c_str());
            stack.pop();
            return;
          }
          text.appendChar(c);
          break;
      }
    }
  }

 private:
  Xml_Tree* tree_;
  Reader& r_;
};

void appendBytes(const char* bytes, std::size_t n) {
  // Writes the bytes unchanged and does not hand them on; callers call handOn when they are done.
  if (output && n) output->append(bytes, static_cast<int>(n));
}

}  // namespace

Xml_Exception::Xml_Exception(const char* message) : message_(strDup(message ? message : "")) {}
Xml_Exception::Xml_Exception(const Xml_Exception& o) : message_(strDup(o.message())) {}
Xml_Exception& Xml_Exception::operator=(const Xml_Exception& o) {
  if (this != &o) {
    // The new copy is made before the old message is freed.
    char* m = strDup(o.message());
    std::free(message_);
    message_ = m;
  }
  return *this;
}
Xml_Exception::~Xml_Exception() { std::free(message_); }

Xml_Tree_Node::Xml_Tree_Node() : attributes_(sizeof(Xml_Attribute), 1) {}

Xml_Tree_Node::~Xml_Tree_Node() { clear(); }

int Xml_Tree_Node::dump(int) const { return 0; }

Xml_Tree* Xml_Tree_Node::document() const { return static_cast<Xml_Tree*>(tree); }

const char* Xml_Tree_Node::name() const {
  // A table index wins over an own name. A node outside a document falls back to its own name.
  if (nameIndex_ >= 0 && document()) {
    if (const char* n = document()->nameAt(nameIndex_)) return n;
  }
  return name_;
}

void Xml_Tree_Node::setName(const char* text) {
  std::free(name_);
  name_ = nullptr;
  // A name found in the table is kept only as its index. Otherwise the node keeps its own copy, ""
  // for null.
  int i = document() ? document()->lookup(text) : -1;
  nameIndex_ = i;
  if (i < 0) {
    nameIndex_ = notInTable;
    name_ = strDup(text ? text : "");
  }
}

void Xml_Tree_Node::setNameIndex(int index) {
  std::free(name_);
  name_ = nullptr;
  nameIndex_ = index;
}

void Xml_Tree_Node::setText(const char* text) {
  std::free(text_);
  text_ = convertedCopy(text);
}

void Xml_Tree_Node::addAttribute(const char* name, const char* value) {
  // Only the value is converted from the encoding kind; the name is stored as it was read.
  Xml_Attribute a{nullptr, notInTable, convertedCopy(value)};
  int i = document() ? document()->lookup(name) : -1;
  if (i >= 0) a.nameIndex = i;
  else a.name = strDup(name ? name : "");
  attributes_.add(&a);
}

const char* Xml_Tree_Node::attributeName(int i) const {
  const Xml_Attribute& a = attributeAt(i);
  if (a.nameIndex >= 0 && document()) return document()->nameAt(a.nameIndex);
  return a.name;
}

const char* Xml_Tree_Node::attribute(const char* name) const {
  if (!name) return nullptr;
  for (int i = 0; i < attributes_.count; ++i) {
    const char* n = attributeName(i);
    // A name held by index reports the table's spelling, so the match is against that spelling,
    // byte for byte.
    if (n && std::strcmp(n, name) == 0) return attributeAt(i).value;
  }
  return nullptr;
}

void Xml_Tree_Node::clear() {
  std::free(name_);
  name_ = nullptr;
  std::free(text_);
  text_ = nullptr;
  // Only names outside the table and values are owned by attributes, so only these are freed.
  for (int i = 0; i < attributes_.count; ++i) {
    Xml_Attribute& a = attributes_.get<Xml_Attribute>(i);
    std::free(a.name);
    std::free(a.value);
  }
  attributes_.reset();
  nameIndex_ = notInTable;
}

Xml_Tag* buildTagTable(const char* const* names, int count) {
  if (!names || count <= 0) return nullptr;
  auto* table = static_cast<Xml_Tag*>(std::calloc(static_cast<std::size_t>(count), sizeof(Xml_Tag)));
  if (!table) outOfMemoryStop();
  for (int i = 0; i < count; ++i) table[i] = Xml_Tag{i, 0, strDup(names[i] ? names[i] : "")};
  // The sort is stable, so equal names keep the order they were given in.
  std::stable_sort(table, table + count, [](const Xml_Tag& a, const Xml_Tag& b) { return compareNoCaseC(a.name, b.name) < 0; });
  // Example: names {"b","A"} sort to [A(index 1), b(index 0)]. Entry 1 gets position 0 and entry 0
  // gets position 1, so nameAt(0) reads the entry at place 1, "b".
  for (int k = 0; k < count; ++k) table[table[k].index].position = k;
  return table;
}

void freeTagTable(Xml_Tag* table, int count) {
  for (int i = 0; table && i < count; ++i) std::free(table[i].name);
  std::free(table);
}

namespace {
// The default hook, so parseMemory can call it without a check for null.
void ignoreParseError(const char*) {}
}  // namespace

void (*xmlParseErrorHook)(const char* message) = ignoreParseError;

// Without a table, count_ stays 0, so lookup finds nothing and nameAt gives null.
Xml_Tree::Xml_Tree(const char* const* names, int count)
    : tags_(buildTagTable(names, count)), count_(tags_ ? count : 0) {}

Xml_Tree::~Xml_Tree() {
  // The nodes read their names from the table: they go first.
  updateLock = 1;
  // Nodes are cleared while the table they read names from still exists.
  clear();
  freeTagTable(tags_, count_);
}

int Xml_Tree::lookup(const char* name) const {
  if (!name) return -1;
  int lo = 0, hi = count_ - 1;
  // Binary search over the table sorted without regard to case. Of several equal names, it returns
  // the one the search reaches first.
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = compareNoCaseC(name, tags_[mid].name);
    if (c == 0) return tags_[mid].index;
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return -1;
}

const char* Xml_Tree::nameAt(int index) const { return index >= 0 && index < count_ ? tags_[tags_[index].position].name : nullptr; }

bool Xml_Tree::parseMemory(const char* bytes, int count) {
  // Each root the failed parse added follows this one, or starts the list when there was none.
  Smp_Node* before = lastRoot;
  try {
    // An error of the document arrives here as Xml_Exception; other exceptions pass through.
    return xmlParseBuffer(this, bytes, count);
  } catch (const Xml_Exception& e) {
    // What the failed parse left is removed.
    for (Smp_Node* n = before ? before->nextSibling : first; n;) {
      Smp_Node* next = n->nextSibling;
      delete n;
      n = next;
    }
    if (xmlParseErrorHook) xmlParseErrorHook(e.message());
    return false;
  }
}

void setXmlEncoding(int kind) { encodingKind = kind; }
int xmlEncoding() { return encodingKind; }

// Null bytes read as empty input, which fails as "Missing end tag".
bool xmlParseBuffer(Xml_Tree* tree, const char* bytes, int length) {
  if (!tree) return false;
  // Each parse starts as utf-8 until a declaration names another kind.
  encodingKind = 2;
  Reader reader(bytes ? bytes : "", bytes ? length : 0);
  Parser parser(tree, reader);
  // Updates are unlocked on both the normal and the exceptional path.
  tree->lockUpdate();
  try {
    parser.element(nullptr, 1);
  } catch (...) {
    tree->unlockUpdate();
    throw;
  }
  tree->unlockUpdate();
  return true;
}

bool xmlParseFile(Xml_Tree* tree, const WCHAR* path) {
  int h = mxfOpenShared(path, MXF_TEXT, MXF_DENYALL);
  // A file that cannot be opened gives false rather than an exception.
  if (h < 0) return false;
  unsigned size = mxfSize(h);
  // The check keeps size + 1 within int, so the buffer and its terminator fit.
  if (size > static_cast<unsigned>(INT_MAX - 1)) {
    mxfClose(h);
    throw Xml_Exception("File too large\n");
  }
  char* bytes = static_cast<char*>(std::malloc(size + 1));
  if (!bytes) outOfMemoryStop();
  int got = mxfRead(h, bytes, static_cast<int>(size));
  // A failed read parses as empty input.
  if (got < 0) got = 0;
  bytes[got] = 0;
  try {
    xmlParseBuffer(tree, bytes, got);
  } catch (...) {
    std::free(bytes);
    mxfClose(h);
    throw;
  }
  std::free(bytes);
  mxfClose(h);
  return true;
}

namespace {
void writeDeclaration() {
  static const char* const kinds[] = {"none", "iso-8859-2", "utf-8"};
  // A kind outside 0 to 2 is written as "none".
  const char* kind = kinds[encodingKind >= 0 && encodingKind <= 2 ? encodingKind : 0];
  xmlPrintf("<?xml version=\"1.0\"  encoding=\"%s\"?>\n", kind);
}
}  // namespace

void xmlWriteHeader(const char* const* names, int count, XmlNameCallback nameOf, bool breaks) {
  tagNames.clear();
  nameCallback = nameOf;
  // A callback wins over the table, and the table is then not copied.
  for (int i = 0; !nameOf && names && i < count; ++i) tagNames.emplace_back(names[i] ? names[i] : "");
  textBreaks = breaks;
  writeDeclaration();
}

const char* xmlTagName(int index) {
  // A null name from the callback reads as "".
  if (nameCallback) {
    const char* n = nameCallback(index);
    return n ? n : "";
  }
  return index >= 0 && index < static_cast<int>(tagNames.size()) ? tagNames[static_cast<std::size_t>(index)].c_str() : "";
}

void xmlBeginBuffer(MxBuff* buffer) { xmlBeginBuffer(buffer, nullptr, 0); }

void xmlBeginBuffer(MxBuff* buffer, const char* const* names, int count) {
  output = buffer;
  textBreaks = false;
  // A null buffer leaves nothing to write into, so no header is written.
  if (!output) return;
  output->length = 0;
  xmlWriteHeader(names, count, nullptr, false);
}

void xmlBeginTarget(const XmlTarget& t) { xmlBeginTarget(t, nullptr, 0, nullptr); }

void xmlBeginTarget(const XmlTarget& t, const char* const* names, int count, XmlNameCallback nameOf) {
  target = t;
  // The scratch buffer is made once and reused until xmlEndWrite deletes it.
  if (!scratch) scratch = new MxBuff;
  scratch->length = 0;
  output = scratch;
  xmlWriteHeader(names, count, nameOf, t.breaks);
}

int xmlOutputMode() {
  if (!output) return 0;
  // Writing into the scratch buffer reports the target's mode; a plain buffer reports 3.
  return output == scratch && target.write ? target.mode : 3;
}

void xmlPrintf(const char* format, ...) {
  if (!output || !format) return;
  va_list ap, ap2;
  va_start(ap, format);
  va_copy(ap2, ap);
  // The first pass only measures. ap2 keeps an unused copy of the arguments for the second pass.
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n > 0) {
    // Formats straight into the buffer; the terminator lands in room reserved beyond it.
    std::uint8_t* at = output->extend(n + 1, nullptr);
    std::vsnprintf(reinterpret_cast<char*>(at), static_cast<std::size_t>(n) + 1, format, ap2);
    // The length then covers the text but not its terminator.
    output->length -= 1;
  }
  va_end(ap2);
  handOn();
}

void xmlPutChar(char c) {
  if (output) output->appendByte(static_cast<std::uint8_t>(c));
  handOn();
}

void xmlWriteAttributeText(const char* text) {
  // The break setting is restored afterwards, so one attribute does not change how text is written
  // next.
  const bool breaks = textBreaks;
  textBreaks = false;
  xmlWriteText(text);
  textBreaks = breaks;
}

void xmlWriteText(const char* text) {
  if (!output || !text) return;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '"': appendBytes("&quot;", 6); break;
      case '&': appendBytes("&amp;", 5); break;
      case '\'': appendBytes("&apos;", 6); break;
      case '<': appendBytes("&lt;", 4); break;
      case '>': appendBytes("&gt;", 4); break;
      // A carriage return that is not turned into "<br/>" is left out, and the line feed after it
      // is written as usual.
      case '\r':
        if (textBreaks && p[1] == '\n') {
          appendBytes("<br/>", 5);
          ++p;
        }
        break;
      default: {
        auto b = static_cast<std::uint8_t>(*p);
        if (encodingKind == 2 && b >= 0x80) {
          // Declared utf-8: written as UTF-8.
          char u[3];
          appendBytes(u, static_cast<std::size_t>(utf8OfW1250(b, u)));
        } else {
          // Bytes below 0x80 under kind 2, and all bytes under kind 1, go through
          // w1250ToIso2Table; kind 0 writes bytes as they are.
          output->appendByte(encodingKind != 0 ? w1250ToIso2Table[b] : b);
        }
      }
    }
  }
  handOn();
}

bool xmlEndWrite() {
  // The target is saved before the state is reset, so its end runs once, after writing has already
  // ended.
  const XmlTarget ended = output == scratch ? target : XmlTarget{};
  output = nullptr;
  target = XmlTarget{};
  textBreaks = false;
  tagNames.clear();
  tagNames.shrink_to_fit();
  nameCallback = nullptr;
  delete scratch;
  scratch = nullptr;
  return ended.end ? ended.end(ended.context) : true;
}

int xmlTextToInt(const char* text) {
  if (!text) return 0;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // Text with no leading number gives 0. Values outside int are clamped to its limits.
  if (end == text) return 0;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int xmlAttributeInt(const Xml_Tree_Node* node, const char* name, int defaultValue) {
  const char* v = node ? node->attribute(name) : nullptr;
  if (!v) return defaultValue;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  // A missing attribute, or one with no number, gives the default.
  if (end == v) return defaultValue;
  return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

double xmlTextToDouble(const char* text) {
  if (!text) return 0;
  // "%lf" with a "." decimal point whatever the process locale says.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text, nullptr, c);
}
