// Shared by the plug-in's own XML entries ("DataSheet.xml", "Carbonetmap.xml"): documents from and
// into streams, and numbers written with '.' and read with '.' or the user's decimal separator.
#pragma once
#include <cstdint>
#include <memory>

#include <pugixml.hpp>

#include <Classes.hpp>
#include <System.hpp>

namespace entry {

// A document with the declaration version "1.0", encoding "UTF-8" and the named root element.
std::unique_ptr<pugi::xml_document> newDocument(const char* rootName);
// Serialises without indentation into the stream.
void write(const pugi::xml_document& doc, TStream* stream);
// Parses the whole stream (from its start); EXmlError when it does not parse.
void read(pugi::xml_document& doc, TStream* stream, const char* what);

String formatNumber(double v);
// EConvertError when the text is not a number under '.' nor under the user's separator.
double parseNumber(const String& text);

// An attribute that is there overwrites the field; an absent one leaves it.
void readText(pugi::xml_node node, const char* name, String& field);
void readNumber(pugi::xml_node node, const char* name, double& field);

}  // namespace entry
