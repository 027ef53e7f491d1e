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

// An attribute that is there overwrites the field; an absent one leaves it.
void readText(const xml::Node& node, const String& name, String& field);
void readNumber(const xml::Node& node, const String& name, double& field);

}  // namespace entry
