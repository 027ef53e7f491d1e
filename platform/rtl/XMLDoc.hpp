// TXMLDocument: an XML document component over the node interfaces of XMLIntf.hpp.
#pragma once
#include <memory>

#include "Classes.hpp"
#include "XMLIntf.hpp"

#include <functional>
#include <string>

namespace xmldoc_detail {
// Kept out of the header: the class holds State only through state_ and names ParseBuffer only in
// loadParsed, so both need just these forward declarations.
struct State;
class ParseBuffer;
}

// Both a component, owned through TComponent, and the IXMLDocument implementation; the
// using-declarations below bring the interface's ChildNodes and XML properties into this class's
// scope, so name lookup on a TXMLDocument finds them.
class TXMLDocument : public TComponent, public IXMLDocument {
 public:
  // Starts inactive, as active_ defaults to false.
  explicit TXMLDocument(TComponent* AOwner);
  // A document that loads the file when it is made active.
  TXMLDocument(const UnicodeString& AFileName);
  ~TXMLDocument() override;

  bool GetActive() const override;
  void SetActive(bool Value) override;
  _di_IXMLNode GetDocumentElement() const override;
  void SetDocumentElement(const _di_IXMLNode& Value) override;
  _di_IXMLNodeList GetChildNodes() const override;
  _di_IXMLNode AddChild(const UnicodeString& TagName) override;
  void LoadFromFile(const UnicodeString& AFileName) override;
  void LoadFromStream(TStream* Stream) override;
  void LoadFromXML(const UnicodeString& XML) override;
  void SaveToFile(const UnicodeString& AFileName) override;
  void SaveToStream(TStream* Stream) override;
  void SaveToXML(UnicodeString& XML) override;
  UnicodeString GetXMLText() override;
  bool IsEmptyDoc() const override;
  UnicodeString GetEncoding() const override;
  void SetEncoding(const UnicodeString& Value) override;
  UnicodeString GetVersion() const override;
  void SetVersion(const UnicodeString& Value) override;
  UnicodeString GetStandAlone() const override;
  void SetStandAlone(const UnicodeString& Value) override;
  TXMLDocOptions GetOptions() const override;
  void SetOptions(TXMLDocOptions Value) override;
  TParseOptions GetParseOptions() const override;
  void SetParseOptions(TParseOptions Value) override;
  UnicodeString GetFileName() const override;
  void SetFileName(const UnicodeString& Value) override;
  UnicodeString GetNodeIndentStr() const override;
  void SetNodeIndentStr(const UnicodeString& Value) override;

  using IXMLDocument::ChildNodes;
  using IXMLDocument::XML;

 private:
  // Takes the content as bytes held in a std::string rather than as UnicodeString text.
  void loadBytes(const std::string& bytes);
  // Takes ownership of the parse buffer; again yields a std::string each time it is called.
  void loadParsed(std::unique_ptr<xmldoc_detail::ParseBuffer> buffer, const std::function<std::string()>& again);
  // Answers the saved document as bytes in a std::string, the byte form that loadBytes takes in.
  std::string saveBytes();
  // Held by shared_ptr, so the state can outlive this object while another owner still shares it.
  std::shared_ptr<xmldoc_detail::State> state_;
  bool active_ = false;
  UnicodeString fileName_;
  TParseOptions parseOptions_;
};

// A new, active, empty document.
_di_IXMLDocument NewXMLDocument(const UnicodeString& Version = u"1.0");
// An active document read from the file or the text (EDOMParseError, EFOpenError).
_di_IXMLDocument LoadXMLDocument(const UnicodeString& FileName);
_di_IXMLDocument LoadXMLData(const UnicodeString& XMLData);
