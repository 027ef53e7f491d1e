// XML document interfaces: a document, its nodes and node lists. Node interfaces are handles
// (`_di_IXMLNode`, null when there is no node) that keep their document alive; element and
// attribute order is kept as read or made.
#pragma once
#include <memory>

#include "Classes.hpp"
#include "SysUtils.hpp"

class IXMLNode;
class IXMLNodeList;
class IXMLDocument;
typedef std::shared_ptr<IXMLNode> _di_IXMLNode;
typedef std::shared_ptr<IXMLNodeList> _di_IXMLNodeList;
typedef std::shared_ptr<IXMLDocument> _di_IXMLDocument;

// A parse error: the message names the reason and where it was found.
RTL_EXCEPTION(EDOMParseError, Exception);
// Misuse of a document or node (no document element, a node of another kind...).
RTL_EXCEPTION(EXMLDocError, Exception);

enum TNodeType {
  ntReserved,
  ntElement,
  ntAttribute,
  ntText,
  ntCData,
  ntEntityRef,
  ntEntity,
  ntProcessingInstr,
  ntComment,
  ntDocument,
  ntDocType,
  ntDocFragment,
  ntNotation
};

enum TXMLDocOption { doNodeAutoCreate, doNodeAutoIndent, doAttrNull, doAutoPrefix, doNamespaceDecl, doAutoSave };
typedef Set<TXMLDocOption, doNodeAutoCreate, doAutoSave> TXMLDocOptions;
// How a document is parsed: poPreserveWhiteSpace keeps the texts made of white space alone,
// which are dropped otherwise.
enum TParseOption { poResolveExternals, poValidateOnParse, poPreserveWhiteSpace, poAsyncLoad };
typedef Set<TParseOption, poResolveExternals, poAsyncLoad> TParseOptions;

class IXMLNodeList {
 public:
  virtual ~IXMLNodeList() = default;
  virtual int GetCount() const = 0;
  // EXMLDocError "List index out of bounds (N)" out of range.
  virtual _di_IXMLNode Get(int Index) const = 0;
  // The first child element of that name; with doNodeAutoCreate a missing one is added,
  // otherwise EXMLDocError "Node \"name\" not found".
  virtual _di_IXMLNode GetByName(const UnicodeString& Name) const = 0;
  // The first child element of that name, or null.
  virtual _di_IXMLNode FindNode(const UnicodeString& Name) const = 0;
  virtual _di_IXMLNode First() const = 0;
  virtual _di_IXMLNode Last() const = 0;
  virtual int IndexOf(const _di_IXMLNode& Node) const = 0;
  virtual int IndexOf(const UnicodeString& Name) const = 0;
  // Moves Node (a node of the same document) to the end of the list; answers its index.
  virtual int Add(const _di_IXMLNode& Node) = 0;
  virtual void Insert(int Index, const _di_IXMLNode& Node) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Delete(const UnicodeString& Name) = 0;
  virtual int Remove(const _di_IXMLNode& Node) = 0;
  virtual void Clear() = 0;

  Property<&IXMLNodeList::GetCount> Count{this};
  IndexedProperty<&IXMLNodeList::Get> Nodes{this};
  _di_IXMLNode operator[](int Index) const { return Get(Index); }
  _di_IXMLNode operator[](const UnicodeString& Name) const { return GetByName(Name); }
  _di_IXMLNode operator[](const char16_t* Name) const { return GetByName(Name); }
};

class IXMLNode {
 public:
  virtual ~IXMLNode() = default;
  virtual UnicodeString GetNodeName() const = 0;
  virtual TNodeType GetNodeType() const = 0;
  // An element's text is the text of its text children; setting it replaces the children with
  // one text. A text or attribute node's value is its text.
  virtual UnicodeString GetText() const = 0;
  virtual void SetText(const UnicodeString& Value) = 0;
  virtual UnicodeString GetNodeValue() const = 0;
  virtual void SetNodeValue(const UnicodeString& Value) = 0;
  // An absent attribute reads as "".
  virtual UnicodeString GetAttribute(const UnicodeString& Name) const = 0;
  virtual void SetAttribute(const UnicodeString& Name, const UnicodeString& Value) = 0;
  virtual bool HasAttribute(const UnicodeString& Name) const = 0;
  virtual _di_IXMLNodeList GetAttributeNodes() const = 0;
  virtual _di_IXMLNodeList GetChildNodes() const = 0;
  // A new child element at Index (-1: at the end).
  virtual _di_IXMLNode AddChild(const UnicodeString& TagName, int Index = -1) = 0;
  virtual _di_IXMLNode GetParentNode() const = 0;
  virtual _di_IXMLNode NextSibling() const = 0;
  virtual _di_IXMLNode PreviousSibling() const = 0;
  virtual bool HasChildNodes() const = 0;
  // True when the element holds one text and nothing else (or nothing at all).
  virtual bool GetIsTextElement() const = 0;
  // The text of the child element of that name ("" without one); setting adds it when missing.
  virtual UnicodeString GetChildValue(const UnicodeString& Name) const = 0;
  virtual void SetChildValue(const UnicodeString& Name, const UnicodeString& Value) = 0;
  // The node and its content as XML text.
  virtual UnicodeString GetXML() const = 0;
  virtual IXMLDocument* GetOwnerDocument() const = 0;
  // Same node of the same document.
  virtual bool IsSame(const _di_IXMLNode& Other) const = 0;

  Property<&IXMLNode::GetNodeName> NodeName{this};
  Property<&IXMLNode::GetNodeName> LocalName{this};
  Property<&IXMLNode::GetNodeType> NodeType{this};
  Property<&IXMLNode::GetText, &IXMLNode::SetText> Text{this};
  Property<&IXMLNode::GetNodeValue, &IXMLNode::SetNodeValue> NodeValue{this};
  IndexedProperty<&IXMLNode::GetAttribute, &IXMLNode::SetAttribute> Attributes{this};
  Property<&IXMLNode::GetAttributeNodes> AttributeNodes{this};
  Property<&IXMLNode::GetChildNodes> ChildNodes{this};
  Property<&IXMLNode::GetParentNode> ParentNode{this};
  Property<&IXMLNode::GetIsTextElement> IsTextElement{this};
  IndexedProperty<&IXMLNode::GetChildValue, &IXMLNode::SetChildValue> ChildValues{this};
  Property<&IXMLNode::GetXML> XML{this};
  Property<&IXMLNode::GetOwnerDocument> OwnerDocument{this};
};

class IXMLDocument {
 public:
  virtual ~IXMLDocument() = default;
  virtual bool GetActive() const = 0;
  virtual void SetActive(bool Value) = 0;
  // Null for an empty document; setting replaces the document element.
  virtual _di_IXMLNode GetDocumentElement() const = 0;
  virtual void SetDocumentElement(const _di_IXMLNode& Value) = 0;
  // The document's top-level nodes (declaration excluded).
  virtual _di_IXMLNodeList GetChildNodes() const = 0;
  // Makes the document element (EXMLDocError when there is one already).
  virtual _di_IXMLNode AddChild(const UnicodeString& TagName) = 0;
  // Replace the content; the encoding is taken from the byte-order mark or the declaration
  // (UTF-8, UTF-16, Windows-1250). EDOMParseError when the text is not well-formed, and the
  // content stays as it was. Files: EFOpenError.
  virtual void LoadFromFile(const UnicodeString& FileName) = 0;
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void LoadFromXML(const UnicodeString& XML) = 0;
  // The declaration (version, encoding, standalone when set) and the content; UTF-8 bytes
  // unless the encoding says UTF-16. Nodes are indented with doNodeAutoIndent.
  virtual void SaveToFile(const UnicodeString& FileName) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void SaveToXML(UnicodeString& XML) = 0;
  virtual UnicodeString GetXMLText() = 0;
  virtual void SetXMLText(const UnicodeString& Value) { LoadFromXML(Value); }
  virtual bool IsEmptyDoc() const = 0;
  virtual UnicodeString GetEncoding() const = 0;
  virtual void SetEncoding(const UnicodeString& Value) = 0;
  virtual UnicodeString GetVersion() const = 0;
  virtual void SetVersion(const UnicodeString& Value) = 0;
  virtual UnicodeString GetStandAlone() const = 0;
  virtual void SetStandAlone(const UnicodeString& Value) = 0;
  virtual TXMLDocOptions GetOptions() const = 0;
  virtual void SetOptions(TXMLDocOptions Value) = 0;
  virtual TParseOptions GetParseOptions() const = 0;
  virtual void SetParseOptions(TParseOptions Value) = 0;
  virtual UnicodeString GetFileName() const = 0;
  virtual void SetFileName(const UnicodeString& Value) = 0;
  virtual UnicodeString GetNodeIndentStr() const = 0;
  virtual void SetNodeIndentStr(const UnicodeString& Value) = 0;

  Property<&IXMLDocument::GetActive, &IXMLDocument::SetActive> Active{this};
  Property<&IXMLDocument::GetDocumentElement, &IXMLDocument::SetDocumentElement> DocumentElement{this};
  Property<&IXMLDocument::GetChildNodes> ChildNodes{this};
  Property<&IXMLDocument::GetXMLText, &IXMLDocument::SetXMLText> XML{this};
  Property<&IXMLDocument::GetEncoding, &IXMLDocument::SetEncoding> Encoding{this};
  Property<&IXMLDocument::GetVersion, &IXMLDocument::SetVersion> Version{this};
  Property<&IXMLDocument::GetStandAlone, &IXMLDocument::SetStandAlone> StandAlone{this};
  Property<&IXMLDocument::GetOptions, &IXMLDocument::SetOptions> Options{this};
  Property<&IXMLDocument::GetParseOptions, &IXMLDocument::SetParseOptions> ParseOptions{this};
  Property<&IXMLDocument::GetFileName, &IXMLDocument::SetFileName> FileName{this};
  Property<&IXMLDocument::GetNodeIndentStr, &IXMLDocument::SetNodeIndentStr> NodeIndentStr{this};
};
