// The XML document over pugixml.
#include "XMLDoc.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <functional>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

#include "bigmem.h"
#include "winsim.h"
#include "xml_raw.h"

namespace xmldoc_detail {

struct State {
  pugi::xml_document doc;
  IXMLDocument* owner = nullptr;
  TXMLDocOptions options{doNodeAutoCreate, doAttrNull, doAutoPrefix, doNamespaceDecl};
  UnicodeString version = u"1.0";
  UnicodeString encoding;
  UnicodeString standalone;
  UnicodeString indent = u"  ";
  // Names and values on their way to pugixml as UTF-8, reused from call to call.
  std::string scratch[2];

  // The children of a parent (the declaration left out), by position. The lists of the last few
  // parents asked for are kept, so that a loop over Nodes[i] (nested loops too) stays linear; any
  // change of the tree drops them all.
  const std::vector<pugi::xml_node>& childrenOf(pugi::xml_node parent);
  void changed() { ++generation; }
  // Counts removals of nodes and attributes, after which an attribute kept aside may be gone.
  void removed() { ++removals_; }
  std::uint64_t removals() const { return removals_; }
  std::uint64_t generationNow() const { return generation; }
  // Counts attributes added anywhere in the document.
  void attributeAdded() { ++attributeAdds_; }
  std::uint64_t attributeAdds() const { return attributeAdds_; }

 private:
  struct ChildIndex {
    pugi::xml_node parent;
    std::uint64_t generation = 0;
    std::uint64_t used = 0;
    std::vector<pugi::xml_node> nodes;
  };
  std::uint64_t generation = 1;
  std::uint64_t uses = 0;
  std::uint64_t removals_ = 0;
  std::uint64_t attributeAdds_ = 1;
  ChildIndex indexes[4];
};

const std::vector<pugi::xml_node>& State::childrenOf(pugi::xml_node parent) {
  ChildIndex* slot = &indexes[0];
  for (ChildIndex& i : indexes) {
    if (i.parent == parent && i.generation == generation) {
      i.used = ++uses;
      return i.nodes;
    }
    if (i.used < slot->used) slot = &i;
  }
  slot->parent = parent;
  slot->generation = generation;
  slot->used = ++uses;
  slot->nodes.clear();
  for (pugi::xml_node c : parent.children())
    if (c.type() != pugi::node_declaration) slot->nodes.push_back(c);
  return slot->nodes;
}

}  // namespace xmldoc_detail

using xmldoc_detail::State;

namespace {

// Trees and parse buffers of pugixml in memory that fills at few page faults.
[[maybe_unused]] const bool kXmlMemorySet =
    (pugi::set_memory_management_functions(&rtl_detail::xmlAllocate, &rtl_detail::xmlFree), true);

std::string utf8(const UnicodeString& s) { return s.toUtf8(); }

// The text as UTF-8 in a buffer of the document that the next call with the same slot reuses:
// the names and values the node calls hand to pugixml, without an allocation each. The view ends
// where a NUL follows.
std::string_view scratch(State& st, const UnicodeString& text, int slot) {
  std::string& out = st.scratch[slot];
  const std::u16string& s = text.str();
  const std::size_t n = s.size();
  if (out.size() < n) out.resize(n);
  {  // plain ASCII, as names and numbers are, in one pass
    const char16_t* from = s.data();
    char* to = out.data();
    char16_t high = 0;
    for (std::size_t i = 0; i < n; ++i) {
      high |= from[i];
      to[i] = static_cast<char>(from[i]);
    }
    if (high < 0x80) {
      to[n] = 0;  // within the string: its own terminator at size() at least
      return std::string_view(to, n);
    }
  }
  out.clear();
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
    winsim::appendUtf8(out, cp);
  }
  return out;
}

// A value into pugixml from the text's UTF-8 form, its length known.
template <typename T>
bool setValue(State& st, T target, const UnicodeString& text) {
  std::string_view v = scratch(st, text, 1);
  return target.set_value(v.data(), v.size());
}
// pugixml's UTF-8 as UTF-16; plain ASCII without the general decoder, widened in one pass.
UnicodeString wide(const char* s) {
  if (!s || !*s) return UnicodeString();
  const std::size_t n = std::strlen(s);
  const auto* from = reinterpret_cast<const unsigned char*>(s);
  std::u16string out(n, u'\0');
  char16_t* to = out.data();
  unsigned char high = 0;
  for (std::size_t i = 0; i < n; ++i) {
    high |= from[i];
    to[i] = from[i];
  }
  if (high & 0x80) return UnicodeString::fromUtf8(std::string(s, n));
  return UnicodeString(std::move(out));
}

// A bit standing for a name in UTF-8 (up to a NUL, as pugixml keeps names), by its length and
// outer bytes. Sets of these bits tell for sure that a name is not among those set.
std::uint64_t nameBit(const char* s) {
  const std::size_t n = std::strlen(s);
  if (!n) return 1;
  const auto* b = reinterpret_cast<const unsigned char*>(s);
  return std::uint64_t(1) << ((n * 7 + b[0] * 3u + b[n - 1]) & 63);
}

// Whether pugixml's UTF-8 name is the UTF-16 name, compared where they are (the name up to a
// NUL, as the UTF-8 form of it would compare); names with letters beyond ASCII go through the
// document's UTF-8 buffer.
bool sameName(State& st, const char* utf8, const UnicodeString& name) {
  const std::u16string& s = name.str();
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0x80) return std::strcmp(scratch(st, name, 0).data(), utf8) == 0;
    if (c == 0) return utf8[i] == 0;
    if (static_cast<unsigned char>(utf8[i]) != c) return false;
  }
  return utf8[s.size()] == 0;
}

// Whether a name of the tree is the name asked for, both in UTF-8 (the one asked for from
// scratch: up to its NUL, as the UTF-16 name would compare).
inline bool isName(const char* name, const char* asked) { return name[0] == asked[0] && std::strcmp(name, asked) == 0; }

[[noreturn]] void docError(const UnicodeString& msg) { throw EXMLDocError(msg); }

struct AppendWriter : pugi::xml_writer {
  explicit AppendWriter(std::string& s) : to(s) {}
  void write(const void* data, std::size_t size) override { to.append(static_cast<const char*>(data), size); }
  std::string& to;
};

// Node handles come and go by the million in a load: their blocks are kept on a short list per
// thread for the next ones, without a trip through the general allocator each. The list itself
// is trivially destroyed; a guard gives its blocks back when the thread ends, and a handle freed
// after that goes straight to the allocator.
template <std::size_t Size>
class BlockCache {
 public:
  static void* take() {
    List& l = list();
    if (!l.head) return ::operator new(Size);
    --l.count;
    return std::exchange(l.head, l.head->next);
  }
  static void give(void* p) {
    List& l = list();
    if (l.closed || l.count == kKept) {
      ::operator delete(p);
      return;
    }
    ++l.count;
    l.head = new (p) Free{l.head};
  }

 private:
  static_assert(Size >= sizeof(void*));
  struct Free {
    Free* next;
  };
  struct List {
    Free* head = nullptr;
    int count = 0;
    bool closed = false;
  };
  struct Guard {
    List* l;
    ~Guard() {
      while (l->head) ::operator delete(std::exchange(l->head, l->head->next));
      l->count = 0;
      l->closed = true;
    }
  };
  static constexpr int kKept = 256;
  static List& list() {
    thread_local List l;
    if (!l.closed) {
      thread_local Guard g{&l};
      (void)g;
    }
    return l;
  }
};

template <typename T>
struct HandleAllocator {
  using value_type = T;
  HandleAllocator() = default;
  template <typename U>
  HandleAllocator(const HandleAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(BlockCache<sizeof(T)>::take());
  }
  void deallocate(T* p, std::size_t n) {
    if (n != 1) ::operator delete(p);
    else BlockCache<sizeof(T)>::give(p);
  }
  template <typename U>
  bool operator==(const HandleAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const HandleAllocator<U>&) const { return false; }
};

_di_IXMLNode makeNode(const std::shared_ptr<State>& st, pugi::xml_node n);
_di_IXMLNode makeAttr(const std::shared_ptr<State>& st, pugi::xml_node owner, pugi::xml_attribute a);
_di_IXMLNode makeFresh(const std::shared_ptr<State>& st, pugi::xml_node n);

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

UnicodeString nodeName(pugi::xml_node n) {
  switch (n.type()) {
    case pugi::node_pcdata: return u"#text";
    case pugi::node_cdata: return u"#cdata-section";
    case pugi::node_comment: return u"#comment";
    case pugi::node_document: return u"#document";
    default: return wide(n.name());
  }
}

bool isTextElement(pugi::xml_node e) {
  pugi::xml_node f = e.first_child();
  return !f || (isTextKind(f) && !f.next_sibling());
}

// An element's text: the text of its one text child.
UnicodeString elementText(pugi::xml_node e) {
  if (!isTextElement(e)) docError(Format(u"Element \"%s\" does not contain a single text node", {nodeName(e)}));
  return wide(e.first_child().value());
}

// Replaces the element's children by one text (none for an empty text).
void setElementText(State& st, pugi::xml_node e, const UnicodeString& value) {
  st.changed();
  if (e.first_child()) st.removed();
  while (pugi::xml_node c = e.first_child()) e.remove_child(c);
  // pugixml answers an empty node or false when it has no memory: that is std::bad_alloc here,
  // never an element or a value left out.
  if (!value.IsEmpty() && !setValue(st, e.append_child(pugi::node_pcdata), value)) throw std::bad_alloc();
}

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
    pugi::xml_attribute a = find(Name);
    return a ? makeAttr(st_, owner_, a) : nullptr;
  }
  _di_IXMLNode First() const override { return GetCount() ? Get(0) : nullptr; }
  _di_IXMLNode Last() const override { return GetCount() ? Get(GetCount() - 1) : nullptr; }
  int IndexOf(const _di_IXMLNode& Node) const override { return Node ? IndexOf(Node->GetNodeName()) : -1; }
  int IndexOf(const UnicodeString& Name) const override {
    int i = 0;
    for (pugi::xml_attribute a : owner_.attributes()) {
      if (sameName(*st_, a.name(), Name)) return i;
      ++i;
    }
    return -1;
  }
  int Add(const _di_IXMLNode& Node) override {
    if (!Node) return -1;
    owner_.append_attribute(utf8(Node->GetNodeName()).c_str()).set_value(utf8(Node->GetNodeValue()).c_str());
    st_->attributeAdded();
    return GetCount() - 1;
  }
  void Insert(int, const _di_IXMLNode& Node) override { Add(Node); }
  void Delete(int Index) override { Delete(Get(Index)->GetNodeName()); }
  void Delete(const UnicodeString& Name) override {
    if (pugi::xml_attribute a = find(Name)) {
      st_->removed();
      owner_.remove_attribute(a);
    }
  }
  int Remove(const _di_IXMLNode& Node) override {
    int i = IndexOf(Node);
    if (i >= 0) Delete(i);
    return i;
  }
  void Clear() override {
    st_->removed();
    while (owner_.first_attribute()) owner_.remove_attribute(owner_.first_attribute());
  }

 private:
  pugi::xml_attribute find(const UnicodeString& Name) const {
    for (pugi::xml_attribute a = owner_.first_attribute(); a; a = a.next_attribute())
      if (sameName(*st_, a.name(), Name)) return a;
    return pugi::xml_attribute();
  }
  std::shared_ptr<State> st_;
  pugi::xml_node owner_;
};

// A node interface, and the list of its children: the node's ChildNodes is the node itself under
// its list interface, sharing its reference count, so that asking for it makes nothing. The
// document's top-level list is such a node over the document.
class Node final : public IXMLNode, public IXMLNodeList, public std::enable_shared_from_this<Node> {
 public:
  Node(std::shared_ptr<State> st, pugi::xml_node n, pugi::xml_attribute a = pugi::xml_attribute())
      : st_(std::move(st)), n_(n), a_(a) {}

  // IXMLNode
  UnicodeString GetNodeName() const override { return a_ ? wide(a_.name()) : nodeName(n_); }
  TNodeType GetNodeType() const override { return a_ ? ntAttribute : typeOf(n_); }
  UnicodeString GetText() const override {
    if (a_ || n_.type() != pugi::node_element) return GetNodeValue();
    return elementText(n_);
  }
  void SetText(const UnicodeString& Value) override {
    if (a_ || n_.type() != pugi::node_element) {
      SetNodeValue(Value);
      return;
    }
    setElementText(*st_, n_, Value);
  }
  UnicodeString GetNodeValue() const override {
    if (a_) return wide(a_.value());
    if (n_.type() == pugi::node_element) return elementText(n_);
    return wide(n_.value());
  }
  void SetNodeValue(const UnicodeString& Value) override {
    if (a_)
      setValue(*st_, a_, Value);
    else if (n_.type() == pugi::node_element)
      setElementText(*st_, n_, Value);
    else if (!setValue(*st_, n_, Value))
      docError(u"Invalid operation on a node of this type");
  }
  UnicodeString GetAttribute(const UnicodeString& Name) const override { return wide(attribute(element(), Name).value()); }
  void SetAttribute(const UnicodeString& Name, const UnicodeString& Value) override {
    pugi::xml_node e = element();
    const char* name = scratch(*st_, Name, 0).data();
    const std::uint64_t bit = nameBit(name);
    const bool known = attrNames_.stamp == st_->attributeAdds();
    const bool absent = known && !(attrNames_.bits & bit);
    pugi::xml_attribute a = absent ? pugi::xml_attribute() : attribute(e, name);
    if (!a) {
      a = remember(e.append_attribute(name));
      if (!a) throw std::bad_alloc();
      st_->attributeAdded();
      if (known) attrNames_ = {attrNames_.bits | bit, st_->attributeAdds()};
    }
    if (!setValue(*st_, a, Value)) throw std::bad_alloc();
  }
  bool HasAttribute(const UnicodeString& Name) const override {
    return !a_ && n_.type() == pugi::node_element && attribute(n_, Name);
  }
  _di_IXMLNodeList GetAttributeNodes() const override { return std::make_shared<AttrList>(st_, element()); }
  _di_IXMLNodeList GetChildNodes() const override {
    if (a_) docError(u"Invalid operation on a node of this type");
    return listOf(self());
  }
  _di_IXMLNode AddChild(const UnicodeString& TagName, int Index) override {
    pugi::xml_node e = element();
    const char* n = scratch(*st_, TagName, 0).data();
    st_->changed();
    pugi::xml_node made;
    if (Index < 0) {
      made = e.append_child(n);
    } else {
      int i = 0;
      pugi::xml_node before;
      for (pugi::xml_node c : e.children())
        if (i++ == Index) {
          before = c;
          break;
        }
      made = before ? e.insert_child_before(n, before) : e.append_child(n);
    }
    if (!made) throw std::bad_alloc();
    if (childNames_.stamp == st_->generationNow() - 1) childNames_ = {childNames_.bits | nameBit(n), st_->generationNow()};
    return makeFresh(st_, made);
  }
  _di_IXMLNode GetParentNode() const override {
    if (a_) return makeNode(st_, n_);
    pugi::xml_node p = n_.parent();
    return p && p.type() != pugi::node_document ? makeNode(st_, p) : nullptr;
  }
  _di_IXMLNode NextSibling() const override { return a_ ? nullptr : makeNode(st_, n_.next_sibling()); }
  _di_IXMLNode PreviousSibling() const override { return a_ ? nullptr : makeNode(st_, n_.previous_sibling()); }
  bool HasChildNodes() const override { return !a_ && n_.first_child(); }
  bool GetIsTextElement() const override { return !a_ && n_.type() == pugi::node_element && isTextElement(n_); }
  UnicodeString GetChildValue(const UnicodeString& Name) const override {
    element();
    pugi::xml_node c = child(Name);
    return c ? elementText(c) : UnicodeString();
  }
  void SetChildValue(const UnicodeString& Name, const UnicodeString& Value) override {
    pugi::xml_node e = element();
    const char* name = scratch(*st_, Name, 0).data();
    const std::uint64_t bit = nameBit(name);
    const bool known = childNames_.stamp == st_->generationNow();
    const bool absent = known && !(childNames_.bits & bit);
    pugi::xml_node c = absent ? pugi::xml_node() : child(name);
    if (!c) {
      st_->changed();
      c = e.append_child(name);
      if (!c) throw std::bad_alloc();
    }
    setElementText(*st_, c, Value);
    // Its own text changed below the child: the names of this element's children are as they were.
    if (known) childNames_ = {childNames_.bits | bit, st_->generationNow()};
  }
  UnicodeString GetXML() const override {
    if (a_) return GetNodeName() + u"=\"" + GetNodeValue() + u"\"";
    std::string out;
    AppendWriter to(out);
    rtl_detail::writeRawXml(n_, to);
    return UnicodeString::fromUtf8(out);
  }
  IXMLDocument* GetOwnerDocument() const override { return st_->owner; }
  bool IsSame(const _di_IXMLNode& Other) const override {
    auto* o = dynamic_cast<const Node*>(Other.get());
    return o && o->st_ == st_ && o->n_ == n_ && o->a_ == a_;
  }

  // IXMLNodeList: the children (the declaration left out)
  int GetCount() const override { return static_cast<int>(children().size()); }
  _di_IXMLNode Get(int Index) const override { return makeNode(st_, nodeAt(Index)); }
  _di_IXMLNode GetByName(const UnicodeString& Name) const override {
    if (pugi::xml_node c = child(Name)) return makeNode(st_, c);
    if (!st_->options.Contains(doNodeAutoCreate)) docError(Format(u"Node \"%s\" not found", {Name}));
    if (n_.type() == pugi::node_document && st_->doc.document_element())
      docError(u"Only one top level element is allowed in an XML document");
    st_->changed();
    pugi::xml_node parent = n_;
    return makeNode(st_, parent.append_child(scratch(*st_, Name, 0).data()));
  }
  _di_IXMLNode FindNode(const UnicodeString& Name) const override { return makeNode(st_, child(Name)); }
  _di_IXMLNode First() const override {
    pugi::xml_node c = n_.first_child();
    while (c && c.type() == pugi::node_declaration) c = c.next_sibling();
    return makeNode(st_, c);
  }
  _di_IXMLNode Last() const override {
    pugi::xml_node c = n_.last_child();
    while (c && c.type() == pugi::node_declaration) c = c.previous_sibling();
    return makeNode(st_, c);
  }
  int IndexOf(const _di_IXMLNode& Node) const override;
  int IndexOf(const UnicodeString& Name) const override {
    const auto& c = children();
    for (std::size_t i = 0; i < c.size(); ++i)
      if (c[i].type() == pugi::node_element && sameName(*st_, c[i].name(), Name)) return static_cast<int>(i);
    return -1;
  }
  int Add(const _di_IXMLNode& Node) override {
    Insert(-1, Node);
    return GetCount() - 1;
  }
  void Insert(int Index, const _di_IXMLNode& Node) override;
  void Delete(int Index) override {
    pugi::xml_node c = nodeAt(Index);
    st_->changed();
    st_->removed();
    n_.remove_child(c);
  }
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
    st_->changed();
    st_->removed();
    for (pugi::xml_node c = n_.first_child(); c;) {
      pugi::xml_node next = c.next_sibling();
      if (c.type() != pugi::node_declaration) n_.remove_child(c);
      c = next;
    }
  }

  static _di_IXMLNodeList listOf(const std::shared_ptr<Node>& node) {
    return _di_IXMLNodeList(node, static_cast<IXMLNodeList*>(node.get()));
  }
  pugi::xml_node raw() const { return n_; }
  bool isAttribute() const { return static_cast<bool>(a_); }
  const std::shared_ptr<State>& state() const { return st_; }

 private:
  std::shared_ptr<Node> self() const { return std::const_pointer_cast<Node>(shared_from_this()); }
  pugi::xml_node element() const {
    if (a_ || n_.type() != pugi::node_element) docError(u"Invalid operation on a node of this type");
    return n_;
  }
  // The element's attribute of that name. The search starts at the one this node found last,
  // so that attributes asked for in their order (or one name twice) take a comparison each.
  pugi::xml_attribute attribute(pugi::xml_node e, const UnicodeString& Name) const {
    return attribute(e, scratch(*st_, Name, 0).data());
  }
  pugi::xml_attribute attribute(pugi::xml_node e, const char* name) const {
    pugi::xml_attribute start = hintRemovals_ == st_->removals() ? hint_ : pugi::xml_attribute();
    if (!start) start = e.first_attribute();
    for (pugi::xml_attribute a = start; a; a = a.next_attribute())
      if (isName(a.name(), name)) return remember(a);
    for (pugi::xml_attribute a = e.first_attribute(); a != start; a = a.next_attribute())
      if (isName(a.name(), name)) return remember(a);
    return pugi::xml_attribute();
  }
  pugi::xml_attribute remember(pugi::xml_attribute a) const {
    hint_ = a;
    hintRemovals_ = st_->removals();
    return a;
  }
  // The first child element of that name. The search starts at the child this node found last
  // when no element before that child can bear the name (the names passed are kept as bits),
  // so that children asked for in their order take a comparison or two each.
  pugi::xml_node child(const UnicodeString& Name) const { return a_ ? pugi::xml_node() : child(scratch(*st_, Name, 0).data()); }
  pugi::xml_node child(const char* asked) const {
    const std::uint64_t bit = nameBit(asked);
    pugi::xml_node c = n_.first_child();
    std::uint64_t before = 0;
    if (childHint_ && childHintAt_ == st_->generationNow() && !(childBefore_ & bit)) {
      c = childHint_;
      before = childBefore_;
    }
    for (; c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const char* name = c.name();
      if (isName(name, asked)) {
        childHint_ = c;
        childBefore_ = before;
        childHintAt_ = st_->generationNow();
        return c;
      }
      before |= nameBit(name);
    }
    return pugi::xml_node();
  }
  const std::vector<pugi::xml_node>& children() const { return st_->childrenOf(n_); }
  pugi::xml_node nodeAt(int Index) const {
    const auto& c = children();
    if (Index < 0 || Index >= static_cast<int>(c.size()))
      docError(Format(u"List index out of bounds (%d)", {static_cast<long long>(Index)}));
    return c[static_cast<std::size_t>(Index)];
  }
  std::shared_ptr<State> st_;
  pugi::xml_node n_;
  pugi::xml_attribute a_;
  // Valid while nothing was removed from the tree since it was taken.
  mutable pugi::xml_attribute hint_;
  mutable std::uint64_t hintRemovals_ = 0;
  // The child found last, and the bits of the element names before it.
  mutable pugi::xml_node childHint_;
  mutable std::uint64_t childBefore_ = 0;
  mutable std::uint64_t childHintAt_ = 0;
  // The names of the element's attributes and children as bits (see nameBit), valid while the
  // document's counts stand at the stamps; a stamp of 0 knows nothing.
  struct Names {
    std::uint64_t bits = 0;
    std::uint64_t stamp = 0;
  };
  mutable Names attrNames_, childNames_;
  friend _di_IXMLNode makeFresh(const std::shared_ptr<State>& st, pugi::xml_node n);
};

_di_IXMLNode makeNode(const std::shared_ptr<State>& st, pugi::xml_node n) {
  return n ? std::allocate_shared<Node>(HandleAllocator<Node>(), st, n) : nullptr;
}
// A handle on an element just made: it knows the element has no attributes and no children.
_di_IXMLNode makeFresh(const std::shared_ptr<State>& st, pugi::xml_node n) {
  if (!n) return nullptr;
  auto made = std::allocate_shared<Node>(HandleAllocator<Node>(), st, n);
  made->attrNames_ = {0, st->attributeAdds()};
  made->childNames_ = {0, st->generationNow()};
  return made;
}
_di_IXMLNode makeAttr(const std::shared_ptr<State>& st, pugi::xml_node owner, pugi::xml_attribute a) {
  return std::allocate_shared<Node>(HandleAllocator<Node>(), st, owner, a);
}

int Node::IndexOf(const _di_IXMLNode& Other) const {
  auto* o = dynamic_cast<const Node*>(Other.get());
  if (!o || o->st_ != st_ || o->a_) return -1;
  const auto& c = children();
  for (std::size_t i = 0; i < c.size(); ++i)
    if (c[i] == o->n_) return static_cast<int>(i);
  return -1;
}

void Node::Insert(int Index, const _di_IXMLNode& NodeIn) {
  auto* n = dynamic_cast<Node*>(NodeIn.get());
  if (!n || n->st_ != st_) docError(u"The node belongs to another document");
  const auto& c = children();
  pugi::xml_node before = Index < 0 || Index >= static_cast<int>(c.size()) ? pugi::xml_node() : c[static_cast<std::size_t>(Index)];
  st_->changed();
  pugi::xml_node moved = before ? n_.insert_move_before(n->n_, before) : n_.append_move(n->n_);
  if (!moved) docError(u"The node cannot be placed there");
}

// The encoding that the declaration names, lower case; "" without one.
std::string declaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 5) != "<?xml") return {};
  std::size_t end = bytes.find("?>");
  if (end == std::string::npos) return {};
  std::string decl(bytes.substr(0, end));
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
  state_->changed();
  state_->removed();
  if (pugi::xml_node old = state_->doc.document_element()) state_->doc.remove_child(old);
  if (Value) GetChildNodes()->Add(Value);
}

_di_IXMLNodeList TXMLDocument::GetChildNodes() const { return Node::listOf(std::allocate_shared<Node>(HandleAllocator<Node>(), state_, state_->doc)); }

_di_IXMLNode TXMLDocument::AddChild(const UnicodeString& TagName) {
  active_ = true;
  if (state_->doc.document_element()) docError(u"Only one top level element is allowed in an XML document");
  state_->changed();
  pugi::xml_node made = state_->doc.append_child(utf8(TagName).c_str());
  if (!made) throw std::bad_alloc();
  return makeFresh(state_, made);
}

namespace xmldoc_detail {

// Bytes in a buffer of pugixml's allocator, freed unless handed over to a document. A zero byte
// follows them, which pugixml may take as the last one (it overwrites the last byte it is given).
class ParseBuffer {
 public:
  explicit ParseBuffer(std::size_t n) : p_(static_cast<char*>(pugi::get_memory_allocation_function()(n + 1))), n_(n) {
    if (!p_) throw std::bad_alloc();
    p_[n] = 0;
  }
  ParseBuffer(const ParseBuffer&) = delete;
  ParseBuffer& operator=(const ParseBuffer&) = delete;
  ~ParseBuffer() {
    if (p_) pugi::get_memory_deallocation_function()(p_);
  }
  char* data() const { return p_; }
  std::size_t size() const { return n_; }
  std::string_view view() const { return std::string_view(p_, n_); }
  char* release() { return std::exchange(p_, nullptr); }

 private:
  char* p_;
  std::size_t n_;
};

}  // namespace xmldoc_detail

using xmldoc_detail::ParseBuffer;

namespace {

bool hasByteOrderMark(std::string_view b) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  return (b.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) ||
         b.substr(0, 3) == "\xEF\xBB\xBF" || b.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4);
}

bool isCp1250(const std::string& encoding) { return encoding == "windows-1250" || encoding == "cp1250"; }
bool isCp1252(const std::string& encoding) { return encoding == "windows-1252" || encoding == "cp1252"; }

// Windows-1252 from 0x80 to 0x9F; the bytes without a character stand for the control of their
// value, as the system's conversion reads them. From 0xA0 on it is ISO-8859-1.
const char16_t kCp1252Low[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A one-byte text in UTF-8.
std::string oneByteToUtf8(std::string_view bytes, bool cp1250) {
  if (cp1250) return winsim::utf16ToUtf8(winsim::ansiToUtf16(std::string(bytes)));
  std::u16string wide;
  wide.reserve(bytes.size());
  for (unsigned char c : bytes)
    wide.push_back(c >= 0x80 && c < 0xA0 ? kCp1252Low[c - 0x80] : static_cast<char16_t>(c));
  return winsim::utf16ToUtf8(wide);
}

// Line and column of a byte offset, counted from 1.
std::pair<int, int> lineAndColumn(std::string_view text, std::size_t offset) {
  int line = 1, col = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return {line, col};
}

constexpr int kMaxElementDepth = 256;

// Whether the element names one attribute twice. Names are told apart by a small hash first, so
// that only names that share one are compared.
bool attributeTwice(const pugi::xml_node& n) {
  std::uint64_t seen = 0;
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const std::uint64_t bit = 1ull << ((static_cast<unsigned char>(name[0]) * 31u + std::strlen(name)) & 63u);
    if (seen & bit)
      for (pugi::xml_attribute b = n.first_attribute(); b != a; b = b.next_attribute())
        if (std::strcmp(b.name(), name) == 0) return true;
    seen |= bit;
  }
  return false;
}

// The first element that the platform's parser refuses though pugixml takes it: one below the
// given depth (the document element is at depth 1), or one that names an attribute twice. One
// walk over the tree, without recursion.
struct TreeFault {
  std::ptrdiff_t at = -1;  // the element's offset; -1: none
  bool tooDeep = false;
};

TreeFault treeFault(pugi::xml_document& doc, int limit) {
  struct Walker : pugi::xml_tree_walker {
    int limit;
    TreeFault fault;
    explicit Walker(int l) : limit(l) {}
    bool for_each(pugi::xml_node& n) override {
      if (n.type() != pugi::node_element) return true;
      fault.tooDeep = depth() >= limit;  // depth() counts from 0 below the document
      if (!fault.tooDeep && !attributeTwice(n)) return true;
      fault.at = std::max<std::ptrdiff_t>(0, n.offset_debug());
      return false;
    }
  } walker(limit);
  doc.traverse(walker);
  return walker.fault;
}

// Whether the last character of the bytes, blanks after it aside, is one that no markup ends in
// (a document ends in the '>' of its element, a comment or an instruction). Read in the width and
// order that the byte-order mark or the bytes of "<" give, as the parser reads them.
bool textAfterEnd(std::string_view b) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  std::size_t width = 1, start = 0;
  bool big = false;
  if (b.size() >= 4 && ((at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) ||
                        (at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) == '<'))) {
    width = 4, big = true, start = at(3) == 0xFF ? 4 : 0;
  } else if (b.size() >= 4 && ((at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) ||
                               (at(0) == '<' && at(1) == 0 && at(2) == 0 && at(3) == 0))) {
    width = 4, start = at(0) == 0xFF ? 4 : 0;
  } else if (b.size() >= 2 && ((at(0) == 0xFE && at(1) == 0xFF) || (at(0) == 0 && at(1) == '<'))) {
    width = 2, big = true, start = at(0) == 0xFE ? 2 : 0;
  } else if (b.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == '<' && at(1) == 0))) {
    width = 2, start = at(0) == 0xFF ? 2 : 0;
  }
  for (std::size_t end = start + (b.size() - start) / width * width; end > start; end -= width) {
    std::uint32_t c = 0;
    for (std::size_t k = 0; k < width; ++k) c |= static_cast<std::uint32_t>(at(end - width + k)) << (8 * (big ? width - 1 - k : k));
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c != '>';
  }
  return false;
}

// The first node beside the document element that the platform's parser refuses, as pugixml (in
// fragment mode, which keeps them) reads them: a second element, text or a CDATA section. -1: none.
struct TopLevelFault {
  std::ptrdiff_t at = -1;
  bool element = false;
};

TopLevelFault topLevelFault(const pugi::xml_document& doc) {
  bool root = false;
  for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
    const pugi::xml_node_type t = c.type();
    if (t == pugi::node_element && !root) {
      root = true;
      continue;
    }
    if (t != pugi::node_element && t != pugi::node_pcdata && t != pugi::node_cdata) continue;
    // White space kept as text (poPreserveWhiteSpace) around the document element is no text.
    if (t == pugi::node_pcdata && std::string_view(c.value()).find_first_not_of(" \t\r\n") == std::string_view::npos)
      continue;
    // The offsets point at the name or the text: back to the '<' of the markup.
    const std::ptrdiff_t back = t == pugi::node_element ? 1 : t == pugi::node_cdata ? 9 : 0;
    return {std::max<std::ptrdiff_t>(0, c.offset_debug() - back), t == pugi::node_element};
  }
  return {};
}

// An XML declaration that is not the document's first node, or a document type declaration
// after the document element or after another one: the platform's parser refuses both, and a
// reader of the tree would drop them. The offset of its '<', or -1.
struct PrologFault {
  std::ptrdiff_t at = -1;
  bool declaration = false;
};

PrologFault prologFault(const pugi::xml_document& doc) {
  bool first = true, root = false, doctype = false;
  for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
    const pugi::xml_node_type t = c.type();
    // The offsets point at the name ("xml") or the doctype's text: back to the '<'.
    if (t == pugi::node_declaration && !first) return {std::max<std::ptrdiff_t>(0, c.offset_debug() - 2), true};
    if (t == pugi::node_doctype) {
      if (root || doctype) return {std::max<std::ptrdiff_t>(0, c.offset_debug() - 10), false};
      doctype = true;
    }
    if (t == pugi::node_element) root = true;
    if (t != pugi::node_pcdata) first = false;  // white space kept as text is no node here
  }
  return {};
}

// Whether the bytes (UTF-8 or one byte per character) hold what the reference check must look
// at: '&', a control character, or 0xEF, which starts U+FFFE and U+FFFF in UTF-8. Eight bytes at a
// time; tab, line feed and carriage return are looked at one by one only in a word that holds one.
bool mayHoldFault(const char* p, std::size_t n) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto zeroByte = [](std::uint64_t w) { return (w - ones) & ~w & highs; };
  auto suspect = [](unsigned char c) { return c == '&' || c == 0xEF || (c < 0x20 && c != '\t' && c != '\n' && c != '\r'); };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    const std::uint64_t below20 = (w - 0x20 * ones) & ~w & highs;
    if (!(below20 | zeroByte(w ^ ('&' * ones)) | zeroByte(w ^ (0xEF * ones)))) continue;
    for (std::size_t k = i; k < i + 8; ++k)
      if (suspect(static_cast<unsigned char>(p[k]))) return true;
  }
  for (; i < n; ++i)
    if (suspect(static_cast<unsigned char>(p[i]))) return true;
  return false;
}

bool isNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':' || c >= 0x80; }

// A character XML 1.0 allows in a document.
bool isXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// What the platform's parser refuses in a UTF-8 text that pugixml reads: where, and the message.
struct TextFault {
  std::size_t at = std::string_view::npos;
  UnicodeString what;
};

// A short start of a long reference or name, not cut inside a character.
std::string quotedStart(std::string_view s) {
  if (s.size() <= 40) return std::string(s);
  std::size_t cut = 40;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return std::string(s.substr(0, cut)) + "...";
}

// The first literal character that XML does not allow (a control character, U+FFFE, U+FFFF),
// anywhere in the text.
TextFault forbiddenCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::uint32_t code = c;
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
      code = 0xFFFE + (static_cast<unsigned char>(text[i + 2]) & 1);
    else if (c >= 0x20)
      continue;
    if (isXmlChar(code)) continue;
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
    return {i, Format(u"The text holds a character that XML does not allow (%s)", {wide(hex)})};
  }
  return {};
}

// The first reference outside comments, CDATA sections and processing instructions that the
// platform's parser refuses and pugixml would read otherwise: to an entity that is not one of
// XML's own five (`&w;`, which pugixml leaves as text), and a character reference that is not
// one (`&#xZZ;`, left as text) or names a character XML does not allow (`&#0;` would end the
// text there, `&#xD800;` give half a character), but for a control character.
TextFault badReference(std::string_view text) {
  auto skipTo = [&](std::size_t from, std::string_view end) {
    const std::size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
  };
  for (std::size_t i = text.find_first_of("<&"); i < text.size(); i = text.find_first_of("<&", i)) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = skipTo(i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = skipTo(i + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      i = skipTo(i + 2, "?>");
    } else if (text[i] == '<') {
      ++i;
    } else if (i + 1 < text.size() && text[i + 1] == '#') {
      const bool hex = i + 2 < text.size() && text[i + 2] == 'x';
      std::size_t j = i + (hex ? 3 : 2);
      std::uint32_t code = 0;
      bool tooLarge = false;
      for (; j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j])); ++j) {
        const auto c = static_cast<unsigned char>(text[j]);
        if (!hex && !std::isdigit(c)) break;
        const std::uint32_t d = std::isdigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        tooLarge = tooLarge || code > 0x10FFFF;
        code = tooLarge ? code : code * (hex ? 16 : 10) + d;
      }
      const std::size_t digits = j - i - (hex ? 3 : 2);
      const bool whole = digits > 0 && j < text.size() && text[j] == ';';
      if (!whole) {
        const std::size_t end = std::min({text.find_first_of(";<>\"' \t\r\n", i + 2), text.size()});
        const std::size_t shown = end < text.size() && text[end] == ';' ? end + 1 : end;
        return {i, Format(u"Malformed character reference '%s'",
                          {wide(quotedStart(text.substr(i, shown - i)).c_str())})};
      }
      // U+0001 to U+001F are taken: the document's own writer (pugixml's) writes a control
      // character of a text so, and saved projects hold such references.
      if (tooLarge || (!isXmlChar(code) && (code == 0 || code >= 0x20)))
        return {i, Format(u"Reference to a character that XML does not allow '%s'",
                          {wide(quotedStart(text.substr(i, j + 1 - i)).c_str())})};
      i = j + 1;
    } else {
      std::size_t j = i + 1;
      while (j < text.size() && isNameChar(static_cast<unsigned char>(text[j]))) ++j;
      if (j > i + 1 && j < text.size() && text[j] == ';') {
        const std::string_view name = text.substr(i + 1, j - i - 1);
        if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos")
          return {i, Format(u"Reference to the undeclared entity '%s'", {wide(quotedStart(name).c_str())})};
      }
      i = j;
    }
  }
  return {};
}

// The bytes as the parser's offsets count them: UTF-8, as Windows-1250, Windows-1252 and UTF-16
// and UTF-32 with a byte-order mark are converted for it (the mark kept as UTF-8's).
std::string asParsed(std::string bytes, const std::string& oneByte) {
  if (!oneByte.empty()) return oneByteToUtf8(bytes, isCp1250(oneByte));
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const bool big32 = bytes.size() >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF;
  const bool little32 = bytes.size() >= 4 && at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0;
  if (big32 || little32) {
    std::string out;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
      const char32_t c =
          little32 ? at(i) | at(i + 1) << 8 | at(i + 2) << 16 | static_cast<char32_t>(at(i + 3)) << 24
                   : static_cast<char32_t>(at(i)) << 24 | at(i + 1) << 16 | at(i + 2) << 8 | at(i + 3);
      winsim::appendUtf8(out, c <= 0x10FFFF ? c : 0xFFFD);
    }
    return out;
  }
  if (bytes.size() < 2 || !((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) return bytes;
  const bool little = at(0) == 0xFF;
  std::u16string wide;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    wide.push_back(static_cast<char16_t>(little ? at(i) | at(i + 1) << 8 : at(i) << 8 | at(i + 1)));
  return winsim::utf16ToUtf8(wide);
}

// UTF-16 and UTF-32 without a byte-order mark, as the bytes of "<" tell them, with the mark
// that asParsed reads them by.
std::string withMark(std::string bytes) {
  if (bytes.size() < 4 || hasByteOrderMark(bytes)) return bytes;
  const std::string_view start(bytes.data(), 4);
  static const std::pair<std::string_view, std::string_view> marks[] = {
      {std::string_view("\0\0\0<", 4), std::string_view("\0\0\xFE\xFF", 4)},
      {std::string_view("<\0\0\0", 4), std::string_view("\xFF\xFE\0\0", 4)},
      {std::string_view("\0<", 2), std::string_view("\xFE\xFF", 2)},
      {std::string_view("<\0", 2), std::string_view("\xFF\xFE", 2)},
  };
  for (const auto& [by, mark] : marks)
    if (start.starts_with(by)) return std::string(mark) + bytes;
  return bytes;
}

}  // namespace

void TXMLDocument::loadBytes(const std::string& in) {
  auto buffer = std::make_unique<ParseBuffer>(in.size());
  if (!in.empty()) std::memcpy(buffer->data(), in.data(), in.size());
  loadParsed(std::move(buffer), [&] { return in; });
}

// pugixml parses the bytes where they are (names and texts of the tree point into them), unless
// the encoding asks for a conversion first. On a parse error the bytes as they came are asked for
// again, to tell the line of the error.
void TXMLDocument::loadParsed(std::unique_ptr<ParseBuffer> buffer, const std::function<std::string()>& again) {
  pugi::xml_encoding enc = pugi::encoding_auto;
  std::string oneByte;  // the one-byte code page converted here
  if (!hasByteOrderMark(buffer->view())) {
    std::string declared = declaredEncoding(buffer->view());
    if (isCp1250(declared) || isCp1252(declared)) {
      oneByte = declared;
      std::string converted = oneByteToUtf8(buffer->view(), isCp1250(declared));
      buffer = std::make_unique<ParseBuffer>(converted.size());
      if (!converted.empty()) std::memcpy(buffer->data(), converted.data(), converted.size());
      enc = pugi::encoding_utf8;
    } else if (declared == "iso-8859-1" || declared == "latin1") {
      enc = pugi::encoding_latin1;
    }
  }
  // Looked at before pugixml parses the bytes in place and changes them.
  const std::string_view parsed = buffer->view();
  const bool byteWide = hasByteOrderMark(parsed) ? parsed.substr(0, 3) != "\xEF\xBB\xBF"
                                                 : parsed.substr(0, 4).find('\0') != std::string_view::npos;
  const bool suspect = byteWide || mayHoldFault(parsed.data(), parsed.size());
  // Fragment mode keeps text beside the document element, which pugixml would drop in silence.
  // It parses the bytes it is given but the last one: a text read in place gets the zero byte
  // after it as its last, and a converted one is looked at here.
  const bool endsInText = textAfterEnd(parsed);
  auto fresh = std::make_shared<State>();
  fresh->options = state_->options;
  fresh->indent = state_->indent;
  const std::size_t size = buffer->size() + (byteWide ? 0 : 1);
  pugi::xml_parse_result r = fresh->doc.load_buffer_inplace_own(
      buffer->release(), size,
      pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_fragment |
          (parseOptions_.Contains(poPreserveWhiteSpace) ? pugi::parse_ws_pcdata : 0u),
      enc);
  if (!r || !fresh->doc.document_element()) {
    std::string text = asParsed(again(), oneByte);
    // Without an element the offset is that of the last character, as outside fragment mode.
    auto [line, col] = lineAndColumn(text, r ? (text.empty() ? 0 : text.size() - 1) : static_cast<std::size_t>(r.offset));
    UnicodeString reason = r ? UnicodeString(u"No document element found") : wide(r.description());
    throw EDOMParseError(Format(u"%s\r\nLine: %d\r\nColumn: %d", {reason, static_cast<long long>(line), static_cast<long long>(col)}));
  }
  // As the platform's parser, a document nested deeper than 256 elements, or with an element that
  // names an attribute twice, is refused.
  const TreeFault fault = treeFault(fresh->doc, kMaxElementDepth);
  if (fault.at >= 0) {
    std::string text = asParsed(again(), oneByte);
    auto [line, col] = lineAndColumn(text, std::min(text.size(), static_cast<std::size_t>(fault.at)));
    if (fault.tooDeep)
      throw EDOMParseError(Format(u"Elements are nested deeper than %d levels\r\nLine: %d\r\nColumn: %d",
                                  {static_cast<long long>(kMaxElementDepth), static_cast<long long>(line),
                                   static_cast<long long>(col)}));
    throw EDOMParseError(Format(u"An attribute is given twice in one element\r\nLine: %d\r\nColumn: %d",
                                {static_cast<long long>(line), static_cast<long long>(col)}));
  }
  // A document type that declares anything (entities, default attributes) or names an outside
  // definition is refused: its entities would be left unexpanded, and nothing is fetched.
  for (pugi::xml_node c = fresh->doc.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_doctype) continue;
    std::string_view value = c.value();
    while (!value.empty() && std::strchr(" \t\r\n", value.back())) value.remove_suffix(1);
    if (value.find_first_of("[ \t\r\n") == std::string_view::npos) continue;  // only the root's name
    std::string text = asParsed(again(), oneByte);
    const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, c.offset_debug()));
    auto [line, col] = lineAndColumn(text, std::min(text.size(), offset));
    throw EDOMParseError(
        Format(u"The document type declares entities or names a definition outside the document, "
               u"which are not read\r\nLine: %d\r\nColumn: %d",
               {static_cast<long long>(line), static_cast<long long>(col)}));
  }
  // A second element, or text, beside the document element: the document is not well-formed, and
  // a reader of its first element would drop the rest.
  // The text as parsed and the offset `at` in it. The offsets count the byte-order mark (as
  // UTF-8's); the columns count from the first character.
  auto parsedWithoutMark = [&](std::size_t& at) {
    std::string text = asParsed(again(), oneByte);
    if (text.starts_with("\xEF\xBB\xBF")) {
      text.erase(0, 3);
      at = at >= 3 ? at - 3 : 0;
    }
    return text;
  };
  auto refuseAt = [](const UnicodeString& reason, const std::string& text, std::size_t at) {
    auto [line, col] = lineAndColumn(text, std::min(text.size(), at));
    throw EDOMParseError(Format(u"%s\r\nLine: %d\r\nColumn: %d",
                                {reason, static_cast<long long>(line), static_cast<long long>(col)}));
  };
  TopLevelFault top = topLevelFault(fresh->doc);
  if (top.at >= 0 || endsInText) {
    std::size_t at = static_cast<std::size_t>(top.at);
    std::string text = parsedWithoutMark(at);
    if (top.at < 0) {
      at = text.find_last_not_of(" \t\r\n");
      if (at == std::string::npos) at = 0;
    } else {
      at = std::min(text.find_first_not_of(" \t\r\n", at), text.size());  // the text's first character
    }
    refuseAt(top.element ? UnicodeString(u"Only one top level element is allowed in an XML document")
                         : UnicodeString(u"Text is not allowed outside the document element"),
             text, at);
  }
  if (const PrologFault prolog = prologFault(fresh->doc); prolog.at >= 0) {
    std::size_t at = static_cast<std::size_t>(prolog.at);
    const std::string text = parsedWithoutMark(at);
    refuseAt(prolog.declaration
                 ? UnicodeString(u"The XML declaration is allowed only at the start of the document")
                 : UnicodeString(u"A document type declaration is allowed only once, before the document element"),
             text, at);
  }
  // References and characters that the platform's parser refuses, as it does. Only a document
  // whose bytes may hold one is looked at again (one in two or four bytes per character always).
  if (suspect) {
    std::string text = enc == pugi::encoding_latin1 ? oneByteToUtf8(again(), false) : asParsed(withMark(again()), oneByte);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // columns count from the first character
    TextFault f = badReference(text);
    if (TextFault c = forbiddenCharacter(text); c.at < f.at) f = c;
    if (f.at != std::string_view::npos) {
      auto [line, col] = lineAndColumn(text, f.at);
      throw EDOMParseError(Format(u"%s\r\nLine: %d\r\nColumn: %d",
                                  {f.what, static_cast<long long>(line), static_cast<long long>(col)}));
    }
  }
  for (pugi::xml_node c = fresh->doc.first_child(); c;) {
    pugi::xml_node next = c.next_sibling();
    if (c.type() == pugi::node_doctype || c.type() == pugi::node_pcdata) {  // white space around the root
      fresh->doc.remove_child(c);
    } else if (c.type() == pugi::node_declaration) {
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
  TFileStream f(fileName_, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void TXMLDocument::LoadFromStream(TStream* Stream) {
  const std::int64_t start = Stream->GetPosition();
  const std::int64_t n = std::max<std::int64_t>(0, Stream->GetSize() - start);
  auto buffer = std::make_unique<ParseBuffer>(static_cast<std::size_t>(n));
  if (n) Stream->ReadBuffer(buffer->data(), static_cast<int>(n));
  loadParsed(std::move(buffer), [&] {
    std::string bytes(static_cast<std::size_t>(n), '\0');
    Stream->SetPosition(start);
    if (n) Stream->ReadBuffer(bytes.data(), static_cast<int>(n));
    return bytes;
  });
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
  if (st.options.Contains(doNodeAutoIndent)) {
    st.doc.save(w, utf8(st.indent).c_str(), pugi::format_no_declaration | pugi::format_indent, pugi::encoding_utf8);
  } else {
    rtl_detail::writeRawXml(st.doc, w);
    w.write("\r\n", 2);
  }
}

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
  TFileStream f(fileName_, fmCreate);
  SaveToStream(&f);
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
TParseOptions TXMLDocument::GetParseOptions() const { return parseOptions_; }
void TXMLDocument::SetParseOptions(TParseOptions Value) { parseOptions_ = Value; }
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
