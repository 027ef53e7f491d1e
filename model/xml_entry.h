// Shared by the plug-in's own XML entries ("DataSheet.xml", "Carbonetmap.xml"): documents from and
// into streams, and numbers written with '.' and read with '.' or the user's decimal separator.
#pragma once
#include <Classes.hpp>
#include <System.hpp>
#include <XMLIntf.hpp>

#include "shell/xml_object.h"

namespace entry {

// A new, active document with the declaration version "1.0", encoding "UTF-8" and the named
// root element.
_di_IXMLDocument newDocument(const char16_t* rootName);
// Serialises the document, without indentation, into the stream.
void write(const _di_IXMLDocument& doc, TStream* stream);
// Parses the whole stream (from its start); EXmlError naming what when it does not parse.
_di_IXMLDocument read(TStream* stream, const char* what);

String formatNumber(double v);
// EConvertError when the text is not a number under '.' nor under the user's separator.
double parseNumber(const String& text);

// Texts of the entries keep every character: a character XML 1.0 cannot hold or keep (U+0000 to
// U+001F but tab and line feed, U+FFFE, U+FFFF, a lone surrogate) is written as _xHHHH_, as the
// workbook writes it, and an underscore that would start such a form as _x005F_.
bool needsEncoding(const String& text);
String encodeText(const String& text);
// Decodes the _xHHHH_ forms in place; a text without one is left as it is.
void decodeInPlace(String& text);
String decodeText(const String& text);
// Attribute and child texts, encoded on the way out.
void setText(const xml::Node& node, const String& name, const String& text);
void setChildText(const xml::Node& node, const String& name, const String& text);
// An element's text, decoded.
String elementText(const xml::Node& node);

// What is wrong with the parts of a document that could not be read, for one message.
class Problems {
 public:
  void add(const String& what);
  bool empty() const { return count_ == 0; }
  // EXmlError "<entry>: <problem>; <problem>; ... (and N more)." when there is any.
  void raise(const String& entryName) const;

 private:
  String text_;
  int count_ = 0;
};

// An attribute that is there overwrites the field (decoded); an absent one leaves it.
void readText(const xml::Node& node, const String& name, String& field);
// EConvertError naming the attribute when its text is not a number.
void readNumber(const xml::Node& node, const String& name, double& field);

}  // namespace entry
