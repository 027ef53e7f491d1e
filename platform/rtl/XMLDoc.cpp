// The XML document over pugixml.
#include "XMLDoc.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "winsim.h"

namespace xmldoc_detail {

struct State {
  pugi::xml_document doc;
  IXMLDocument* owner = nullptr;
  TXMLDocOptions options{doNodeAutoCreate, doAttrNull, doAutoPrefix, doNamespaceDecl};
  UnicodeString version = u"1.0";
  UnicodeString encoding;
  UnicodeString standalone;
  UnicodeString indent = u"  ";
};

}  // namespace xmldoc_detail

using xmldoc_detail::State;

namespace {

std::string utf8(const UnicodeString& s) { return s.toUtf8(); }

// The text as UTF-8 in a buffer of this thread that the next call with the same slot reuses: the
// names and values the node calls hand to pugixml, without an allocation each.
const char* scratch(const UnicodeString& text, int slot) {
  thread_local std::string buffers[2];
  std::string& out = buffers[slot];
  out.clear();
  const std::u16string& s = text.str();
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out.c_str();
}
UnicodeString wide(const char* s) { return UnicodeString::fromUtf8(s ? s : ""); }

[[noreturn]] void docError(const UnicodeString& msg) { throw EXMLDocError(msg); }

_di_IXMLNode makeNode(const std::shared_ptr<State>& st, pugi::xml_node n);
_di_IXMLNode makeAttr(const std::shared_ptr<State>& st, pugi::xml_node owner, pugi::xml_attribute a);

bool isTextKind(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

TNodeType typeOf(pugi::xml_node n) {
  switch (n.type()) {
    case pugi::node_element: return ntElement;
    case pugi::node_pcdata: return ntText;
    case pugi::node_cdata: return ntCData;
    case pugi::node_comment: return ntComment;
    case pugi::node_pi: return ntProcessingInstr;
    case pugi::node_document: return ntDocument;
    case pugi::node_doctype: return ntDocType;
    default: return ntReserved;
  }
}

// The children of an element or of the document (the declaration left out).
class ChildList : public IXMLNodeList {
 public:
  ChildList(std::shared_ptr<State> st, pugi::xml_node parent) : st_(std::move(st)), parent_(parent) {}

  int GetCount() const override { return static_cast<int>(children().size()); }
  _di_IXMLNode Get(int Index) const override {
    auto c = children();
    if (Index < 0 || Index >= static_cast<int>(c.size()))
      docError(Format(u"List index out of bounds (%d)", {static_cast<long long>(Index)}));
    return makeNode(st_, c[static_cast<std::size_t>(Index)]);
  }
  _di_IXMLNode GetByName(const UnicodeString& Name) const override {
    if (auto n = FindNode(Name)) return n;
    if (!st_->options.Contains(doNodeAutoCreate)) docError(Format(u"Node \"%s\" not found", {Name}));
    pugi::xml_node parent = parent_;
    if (parent.type() == pugi::node_document && st_->doc.document_element())
      docError(u"Only one top level element is allowed in an XML document");
    return makeNode(st_, parent.append_child(utf8(Name).c_str()));
  }
  _di_IXMLNode FindNode(const UnicodeString& Name) const override {
    const char* n = scratch(Name, 0);
    for (pugi::xml_node c : parent_.children())
      if (c.type() == pugi::node_element && std::strcmp(n, c.name()) == 0) return makeNode(st_, c);
    return nullptr;
  }
  _di_IXMLNode First() const override {
    auto c = children();
    return c.empty() ? nullptr : makeNode(st_, c.front());
  }
  _di_IXMLNode Last() const override {
    auto c = children();
    return c.empty() ? nullptr : makeNode(st_, c.back());
  }
  int IndexOf(const _di_IXMLNode& Node) const override {
    auto c = children();
    for (std::size_t i = 0; i < c.size(); ++i)
      if (Node && Node->IsSame(makeNode(st_, c[i]))) return static_cast<int>(i);
    return -1;
  }
  int IndexOf(const UnicodeString& Name) const override {
    std::string n = utf8(Name);
    auto c = children();
    for (std::size_t i = 0; i < c.size(); ++i)
      if (c[i].type() == pugi::node_element && n == c[i].name()) return static_cast<int>(i);
    return -1;
  }
  int Add(const _di_IXMLNode& Node) override {
    Insert(-1, Node);
    return GetCount() - 1;
  }
  void Insert(int Index, const _di_IXMLNode& Node) override;
  void Delete(int Index) override { parent_.remove_child(nodeAt(Index)); }
  void Delete(const UnicodeString& Name) override {
    int i = IndexOf(Name);
    if (i >= 0) Delete(i);
  }
  int Remove(const _di_IXMLNode& Node) override {
    int i = IndexOf(Node);
    if (i >= 0) Delete(i);
    return i;
  }
  void Clear() override {
    for (pugi::xml_node c : children()) parent_.remove_child(c);
  }

 private:
  std::vector<pugi::xml_node> children() const {
    std::vector<pugi::xml_node> v;
    for (pugi::xml_node c : parent_.children())
      if (c.type() != pugi::node_declaration) v.push_back(c);
    return v;
  }
  pugi::xml_node nodeAt(int Index) const {
    auto c = children();
    if (Index < 0 || Index >= static_cast<int>(c.size()))
      docError(Format(u"List index out of bounds (%d)", {static_cast<long long>(Index)}));
    return c[static_cast<std::size_t>(Index)];
  }
  std::shared_ptr<State> st_;
  pugi::xml_node parent_;
};

class AttrList : public IXMLNodeList {
 public:
  AttrList(std::shared_ptr<State> st, pugi::xml_node owner) : st_(std::move(st)), owner_(owner) {}
  int GetCount() const override { return static_cast<int>(std::distance(owner_.attributes_begin(), owner_.attributes_end())); }
  _di_IXMLNode Get(int Index) const override {
    int i = 0;
    for (pugi::xml_attribute a : owner_.attributes())
      if (i++ == Index) return makeAttr(st_, owner_, a);
    docError(Format(u"List index out of bounds (%d)", {static_cast<long long>(Index)}));
  }
  _di_IXMLNode GetByName(const UnicodeString& Name) const override {
    if (auto n = FindNode(Name)) return n;
    docError(Format(u"Node \"%s\" not found", {Name}));
  }
  _di_IXMLNode FindNode(const UnicodeString& Name) const override {
    pugi::xml_attribute a = owner_.attribute(utf8(Name).c_str());
    return a ? makeAttr(st_, owner_, a) : nullptr;
  }
  _di_IXMLNode First() const override { return GetCount() ? Get(0) : nullptr; }
  _di_IXMLNode Last() const override { return GetCount() ? Get(GetCount() - 1) : nullptr; }
  int IndexOf(const _di_IXMLNode& Node) const override { return Node ? IndexOf(Node->GetNodeName()) : -1; }
  int IndexOf(const UnicodeString& Name) const override {
    std::string n = utf8(Name);
    int i = 0;
    for (pugi::xml_attribute a : owner_.attributes()) {
      if (n == a.name()) return i;
      ++i;
    }
    return -1;
  }
  int Add(const _di_IXMLNode& Node) override {
    if (!Node) return -1;
    owner_.append_attribute(utf8(Node->GetNodeName()).c_str()).set_value(utf8(Node->GetNodeValue()).c_str());
    return GetCount() - 1;
  }
  void Insert(int, const _di_IXMLNode& Node) override { Add(Node); }
  void Delete(int Index) override { Delete(Get(Index)->GetNodeName()); }
  void Delete(const UnicodeString& Name) override { owner_.remove_attribute(utf8(Name).c_str()); }
  int Remove(const _di_IXMLNode& Node) override {
    int i = IndexOf(Node);
    if (i >= 0) Delete(i);
    return i;
  }
  void Clear() override {
    while (owner_.first_attribute()) owner_.remove_attribute(owner_.first_attribute());
  }

 private:
  std::shared_ptr<State> st_;
  pugi::xml_node owner_;
};

class Node : public IXMLNode {
 public:
  Node(std::shared_ptr<State> st, pugi::xml_node n, pugi::xml_attribute a = pugi::xml_attribute())
      : st_(std::move(st)), n_(n), a_(a) {}

  UnicodeString GetNodeName() const override {
    if (a_) return wide(a_.name());
    switch (n_.type()) {
      case pugi::node_pcdata: return u"#text";
      case pugi::node_cdata: return u"#cdata-section";
      case pugi::node_comment: return u"#comment";
      case pugi::node_document: return u"#document";
      default: return wide(n_.name());
    }
  }
  TNodeType GetNodeType() const override { return a_ ? ntAttribute : typeOf(n_); }
  UnicodeString GetText() const override {
    if (a_ || n_.type() != pugi::node_element) return GetNodeValue();
    if (!GetIsTextElement()) docError(Format(u"Element \"%s\" does not contain a single text node", {GetNodeName()}));
    return wide(n_.first_child().value());
  }
  void SetText(const UnicodeString& Value) override {
    if (a_ || n_.type() != pugi::node_element) {
      SetNodeValue(Value);
      return;
    }
    while (n_.first_child()) n_.remove_child(n_.first_child());
    if (!Value.IsEmpty()) n_.append_child(pugi::node_pcdata).set_value(scratch(Value, 1));
  }
  UnicodeString GetNodeValue() const override {
    if (a_) return wide(a_.value());
    if (n_.type() == pugi::node_element) return GetText();
    return wide(n_.value());
  }
  void SetNodeValue(const UnicodeString& Value) override {
    if (a_)
      a_.set_value(utf8(Value).c_str());
    else if (n_.type() == pugi::node_element)
      SetText(Value);
    else if (!n_.set_value(utf8(Value).c_str()))
      docError(u"Invalid operation on a node of this type");
  }
  UnicodeString GetAttribute(const UnicodeString& Name) const override { return wide(element().attribute(scratch(Name, 0)).value()); }
  void SetAttribute(const UnicodeString& Name, const UnicodeString& Value) override {
    pugi::xml_node e = element();
    const char* n = scratch(Name, 0);
    pugi::xml_attribute a = e.attribute(n);
    if (!a) a = e.append_attribute(n);
    a.set_value(scratch(Value, 1));
  }
  bool HasAttribute(const UnicodeString& Name) const override { return !a_ && n_.attribute(scratch(Name, 0)); }
  _di_IXMLNodeList GetAttributeNodes() const override { return std::make_shared<AttrList>(st_, element()); }
  _di_IXMLNodeList GetChildNodes() const override {
    if (a_) docError(u"Invalid operation on a node of this type");
    return std::make_shared<ChildList>(st_, n_);
  }
  _di_IXMLNode AddChild(const UnicodeString& TagName, int Index) override {
    pugi::xml_node e = element();
    std::string n = scratch(TagName, 0);
    pugi::xml_node made;
    if (Index < 0) {
      made = e.append_child(n.c_str());
    } else {
      int i = 0;
      pugi::xml_node before;
      for (pugi::xml_node c : e.children())
        if (i++ == Index) {
          before = c;
          break;
        }
      made = before ? e.insert_child_before(n.c_str(), before) : e.append_child(n.c_str());
    }
    return makeNode(st_, made);
  }
  _di_IXMLNode GetParentNode() const override {
    if (a_) return makeNode(st_, n_);
    pugi::xml_node p = n_.parent();
    return p && p.type() != pugi::node_document ? makeNode(st_, p) : nullptr;
  }
  _di_IXMLNode NextSibling() const override {
    pugi::xml_node s = a_ ? pugi::xml_node() : n_.next_sibling();
    return s ? makeNode(st_, s) : nullptr;
  }
  _di_IXMLNode PreviousSibling() const override {
    pugi::xml_node s = a_ ? pugi::xml_node() : n_.previous_sibling();
    return s ? makeNode(st_, s) : nullptr;
  }
  bool HasChildNodes() const override { return !a_ && n_.first_child(); }
  bool GetIsTextElement() const override {
    if (a_ || n_.type() != pugi::node_element) return false;
    pugi::xml_node f = n_.first_child();
    return !f || (isTextKind(f) && !f.next_sibling());
  }
  UnicodeString GetChildValue(const UnicodeString& Name) const override {
    pugi::xml_node c = element().child(utf8(Name).c_str());
    return c ? makeNode(st_, c)->GetText() : UnicodeString();
  }
  void SetChildValue(const UnicodeString& Name, const UnicodeString& Value) override {
    pugi::xml_node e = element();
    std::string n = utf8(Name);
    pugi::xml_node c = e.child(n.c_str());
    if (!c) c = e.append_child(n.c_str());
    makeNode(st_, c)->SetText(Value);
  }
  UnicodeString GetXML() const override {
    if (a_) return GetNodeName() + u"=\"" + GetNodeValue() + u"\"";
    std::ostringstream out;
    n_.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return UnicodeString::fromUtf8(out.str());
  }
  IXMLDocument* GetOwnerDocument() const override { return st_->owner; }
  bool IsSame(const _di_IXMLNode& Other) const override {
    auto* o = dynamic_cast<const Node*>(Other.get());
    return o && o->st_ == st_ && o->n_ == n_ && o->a_ == a_;
  }

  pugi::xml_node raw() const { return n_; }
  const std::shared_ptr<State>& state() const { return st_; }

 private:
  pugi::xml_node element() const {
    if (a_ || n_.type() != pugi::node_element) docError(u"Invalid operation on a node of this type");
    return n_;
  }
  std::shared_ptr<State> st_;
  pugi::xml_node n_;
  pugi::xml_attribute a_;
};

_di_IXMLNode makeNode(const std::shared_ptr<State>& st, pugi::xml_node n) {
  return n ? std::make_shared<Node>(st, n) : nullptr;
}
_di_IXMLNode makeAttr(const std::shared_ptr<State>& st, pugi::xml_node owner, pugi::xml_attribute a) {
  return std::make_shared<Node>(st, owner, a);
}

void ChildList::Insert(int Index, const _di_IXMLNode& NodeIn) {
  auto* n = dynamic_cast<Node*>(NodeIn.get());
  if (!n || n->state() != st_) docError(u"The node belongs to another document");
  auto c = children();
  pugi::xml_node moved;
  if (Index < 0 || Index >= static_cast<int>(c.size()))
    moved = parent_.append_move(n->raw());
  else
    moved = parent_.insert_move_before(n->raw(), c[static_cast<std::size_t>(Index)]);
  if (!moved) docError(u"The node cannot be placed there");
}

// The encoding that the declaration names, lower case; "" without one.
std::string declaredEncoding(const std::string& bytes) {
  std::size_t end = bytes.find("?>");
  if (bytes.compare(0, 5, "<?xml") != 0 || end == std::string::npos) return {};
  std::string decl = bytes.substr(0, end);
  std::size_t p = decl.find("encoding");
  if (p == std::string::npos) return {};
  p = decl.find_first_of("\"'", p);
  if (p == std::string::npos) return {};
  std::size_t q = decl.find(decl[p], p + 1);
  if (q == std::string::npos) return {};
  std::string enc = decl.substr(p + 1, q - p - 1);
  std::transform(enc.begin(), enc.end(), enc.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return enc;
}

std::string fileBytes(const UnicodeString& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  std::string bytes(static_cast<std::size_t>(f.GetSize()), '\0');
  if (!bytes.empty()) f.ReadBuffer(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

}  // namespace

TXMLDocument::TXMLDocument(TComponent* AOwner) : TComponent(AOwner), state_(std::make_shared<State>()) { state_->owner = this; }

TXMLDocument::TXMLDocument(const UnicodeString& AFileName) : TXMLDocument(static_cast<TComponent*>(nullptr)) { fileName_ = AFileName; }

TXMLDocument::~TXMLDocument() { state_->owner = nullptr; }

bool TXMLDocument::GetActive() const { return active_; }

void TXMLDocument::SetActive(bool Value) {
  if (Value == active_) return;
  if (!Value) {
    auto fresh = std::make_shared<State>();
    fresh->owner = this;
    fresh->options = state_->options;
    fresh->indent = state_->indent;
    state_->owner = nullptr;
    state_ = fresh;
    active_ = false;
    return;
  }
  if (!fileName_.IsEmpty())
    LoadFromFile(fileName_);
  else
    active_ = true;
}

_di_IXMLNode TXMLDocument::GetDocumentElement() const { return makeNode(state_, state_->doc.document_element()); }

void TXMLDocument::SetDocumentElement(const _di_IXMLNode& Value) {
  active_ = true;
  if (pugi::xml_node old = state_->doc.document_element()) state_->doc.remove_child(old);
  if (Value) GetChildNodes()->Add(Value);
}

_di_IXMLNodeList TXMLDocument::GetChildNodes() const { return std::make_shared<ChildList>(state_, state_->doc); }

_di_IXMLNode TXMLDocument::AddChild(const UnicodeString& TagName) {
  active_ = true;
  if (state_->doc.document_element()) docError(u"Only one top level element is allowed in an XML document");
  return makeNode(state_, state_->doc.append_child(utf8(TagName).c_str()));
}

void TXMLDocument::loadBytes(const std::string& in) {
  // The bytes as they came, unless the encoding asks for a conversion first.
  std::string converted;
  const std::string* text = &in;
  const std::string& bytes = in;
  pugi::xml_encoding enc = pugi::encoding_auto;
  bool bom = bytes.size() >= 2 && ((static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) ||
                                   (static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) ||
                                   bytes.compare(0, 3, "\xEF\xBB\xBF") == 0);
  if (!bom) {
    std::string declared = declaredEncoding(bytes);
    if (declared == "windows-1250" || declared == "cp1250") {
      converted = winsim::utf16ToUtf8(winsim::ansiToUtf16(bytes));
      text = &converted;
      enc = pugi::encoding_utf8;
    } else if (declared == "iso-8859-1" || declared == "latin1") {
      enc = pugi::encoding_latin1;
    }
  }
  auto fresh = std::make_shared<State>();
  fresh->options = state_->options;
  fresh->indent = state_->indent;
  pugi::xml_parse_result r = fresh->doc.load_buffer(text->data(), text->size(), pugi::parse_default | pugi::parse_declaration, enc);
  if (!r || !fresh->doc.document_element()) {
    // Line and column of the error, counted in the bytes as parsed.
    std::size_t off = r ? text->size() : static_cast<std::size_t>(r.offset);
    int line = 1, col = 1;
    for (std::size_t i = 0; i < off && i < text->size(); ++i) {
      if ((*text)[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    UnicodeString reason = r ? UnicodeString(u"No document element") : wide(r.description());
    throw EDOMParseError(Format(u"%s\r\nLine: %d\r\nColumn: %d", {reason, static_cast<long long>(line), static_cast<long long>(col)}));
  }
  for (pugi::xml_node c = fresh->doc.first_child(); c;) {
    pugi::xml_node next = c.next_sibling();
    if (c.type() == pugi::node_declaration) {
      fresh->version = wide(c.attribute("version").value());
      fresh->encoding = wide(c.attribute("encoding").value());
      fresh->standalone = wide(c.attribute("standalone").value());
      fresh->doc.remove_child(c);
    }
    c = next;
  }
  fresh->owner = this;
  state_->owner = nullptr;
  state_ = fresh;
  active_ = true;
}

void TXMLDocument::LoadFromFile(const UnicodeString& AFileName) {
  if (!AFileName.IsEmpty()) fileName_ = AFileName;
  loadBytes(fileBytes(fileName_));
}

void TXMLDocument::LoadFromStream(TStream* Stream) {
  std::int64_t n = Stream->GetSize() - Stream->GetPosition();
  std::string bytes(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<int>(bytes.size()));
  loadBytes(bytes);
}

void TXMLDocument::LoadFromXML(const UnicodeString& XML) {
  // The text is already decoded: parse it as UTF-8 whatever its declaration names.
  std::string bytes = XML.toUtf8();
  std::string declared = declaredEncoding(bytes);
  if (!declared.empty() && declared != "utf-8") {
    // Keep the declared encoding for saving; parse the text as it is.
    std::string saved = "\xEF\xBB\xBF" + bytes;
    loadBytes(saved);
  } else {
    loadBytes(bytes);
  }
}

namespace {

std::string lowerText(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The declaration line the document is written with.
std::string declarationOf(const State& st) {
  std::string enc = utf8(st.encoding);
  std::string out = "<?xml version=\"" + utf8(st.version.IsEmpty() ? UnicodeString(u"1.0") : st.version) + "\"";
  if (!enc.empty()) out += " encoding=\"" + enc + "\"";
  if (!st.standalone.IsEmpty()) out += " standalone=\"" + utf8(st.standalone) + "\"";
  return out + "?>\r\n";
}

// The declaration and the content, as UTF-8, into the writer.
void saveUtf8(const State& st, pugi::xml_writer& w) {
  std::string decl = declarationOf(st);
  w.write(decl.data(), decl.size());
  bool indent = st.options.Contains(doNodeAutoIndent);
  unsigned flags = pugi::format_no_declaration | (indent ? pugi::format_indent : pugi::format_raw);
  st.doc.save(w, utf8(st.indent).c_str(), flags, pugi::encoding_utf8);
  if (!indent) w.write("\r\n", 2);
}

struct AppendWriter : pugi::xml_writer {
  explicit AppendWriter(std::string& s) : to(s) {}
  void write(const void* data, std::size_t size) override { to.append(static_cast<const char*>(data), size); }
  std::string& to;
};

// Writes through to a stream, in the writer's pieces.
struct StreamWriter : pugi::xml_writer {
  explicit StreamWriter(TStream* s) : to(s) {}
  void write(const void* data, std::size_t size) override { to->WriteBuffer(data, static_cast<int>(size)); }
  TStream* to;
};

}  // namespace

std::string TXMLDocument::saveBytes() {
  std::string out;
  AppendWriter append(out);
  saveUtf8(*state_, append);
  std::string lower = lowerText(utf8(state_->encoding));
  if (lower == "utf-16") {
    std::u16string w = winsim::utf8ToUtf16(out);
    std::string b = "\xFF\xFE";
    for (char16_t c : w) {
      b.push_back(static_cast<char>(c & 0xFF));
      b.push_back(static_cast<char>(c >> 8));
    }
    return b;
  }
  if (lower == "windows-1250" || lower == "cp1250") return winsim::utf16ToAnsi(winsim::utf8ToUtf16(out));
  return out;
}

void TXMLDocument::SaveToStream(TStream* Stream) {
  std::string lower = lowerText(utf8(state_->encoding));
  if (lower == "utf-16" || lower == "windows-1250" || lower == "cp1250") {
    std::string bytes = saveBytes();
    Stream->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    return;
  }
  StreamWriter to(Stream);  // UTF-8 goes to the stream as it is made
  saveUtf8(*state_, to);
}

void TXMLDocument::SaveToFile(const UnicodeString& AFileName) {
  if (!AFileName.IsEmpty()) fileName_ = AFileName;
  std::string bytes = saveBytes();
  TFileStream f(fileName_, fmCreate);
  f.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

void TXMLDocument::SaveToXML(UnicodeString& XML) {
  std::string lower = utf8(state_->encoding);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The text form: decoded, whatever the encoding the declaration names.
  UnicodeString saved = state_->encoding;
  if (lower == "utf-16" || lower == "windows-1250" || lower == "cp1250") {
    state_->encoding = u"UTF-8";
    std::string bytes = saveBytes();
    state_->encoding = saved;
    std::string decl = "encoding=\"UTF-8\"";
    std::size_t p = bytes.find(decl);
    if (p != std::string::npos) bytes.replace(p, decl.size(), "encoding=\"" + utf8(saved) + "\"");
    XML = UnicodeString::fromUtf8(bytes);
    return;
  }
  XML = UnicodeString::fromUtf8(saveBytes());
}

UnicodeString TXMLDocument::GetXMLText() {
  UnicodeString x;
  SaveToXML(x);
  return x;
}

bool TXMLDocument::IsEmptyDoc() const { return !state_->doc.first_child(); }
UnicodeString TXMLDocument::GetEncoding() const { return state_->encoding; }
void TXMLDocument::SetEncoding(const UnicodeString& Value) { state_->encoding = Value; }
UnicodeString TXMLDocument::GetVersion() const { return state_->version; }
void TXMLDocument::SetVersion(const UnicodeString& Value) { state_->version = Value; }
UnicodeString TXMLDocument::GetStandAlone() const { return state_->standalone; }
void TXMLDocument::SetStandAlone(const UnicodeString& Value) { state_->standalone = Value; }
TXMLDocOptions TXMLDocument::GetOptions() const { return state_->options; }
void TXMLDocument::SetOptions(TXMLDocOptions Value) { state_->options = Value; }
UnicodeString TXMLDocument::GetFileName() const { return fileName_; }
void TXMLDocument::SetFileName(const UnicodeString& Value) { fileName_ = Value; }
UnicodeString TXMLDocument::GetNodeIndentStr() const { return state_->indent; }
void TXMLDocument::SetNodeIndentStr(const UnicodeString& Value) { state_->indent = Value; }

namespace {
// Owner-less documents handed out as interfaces are freed with their last reference.
_di_IXMLDocument shared(TXMLDocument* d) {
  return _di_IXMLDocument(static_cast<IXMLDocument*>(d), [d](IXMLDocument*) { d->Free(); });
}
}  // namespace

_di_IXMLDocument NewXMLDocument(const UnicodeString& Version) {
  auto* d = new TXMLDocument(static_cast<TComponent*>(nullptr));
  d->SetVersion(Version);
  d->SetActive(true);
  return shared(d);
}

_di_IXMLDocument LoadXMLDocument(const UnicodeString& FileName) {
  auto* d = new TXMLDocument(static_cast<TComponent*>(nullptr));
  _di_IXMLDocument doc = shared(d);
  d->LoadFromFile(FileName);
  return doc;
}

_di_IXMLDocument LoadXMLData(const UnicodeString& XMLData) {
  auto* d = new TXMLDocument(static_cast<TComponent*>(nullptr));
  _di_IXMLDocument doc = shared(d);
  d->LoadFromXML(XMLData);
  return doc;
}
