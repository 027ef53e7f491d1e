// The XML writer's plain-file and packed-file outputs, the packed-file reader, and element
// writers that take tag names by index (from a table of names or a name callback).
#pragma once
#include <windows.h>

#include "common/base/xml.h"

class MxBuff;
class UnicodeString;

// Starts the document that replaces the file (written beside it, exclusive, write only, and moved
// over it by xmlEndWrite, which answers whether that was done) and writes the declaration; tag
// names from the callback when given, else from names. False, with nothing changed, when the file
// cannot be created. breaks: a carriage return and line feed in written text becomes "<br/>".
bool xmlBeginFile(const WCHAR* path, const char* const* names, int count, XmlNameCallback nameOf, bool breaks);
// A compressed file behind a file header of the given type, version and tag (description lines
// from the text when given); the document is compressed and written by xmlEndWrite, which answers
// whether it replaced the file.
bool xmlBeginPackedFile(const WCHAR* path, int type, const char* const* names, int count, const char* tag,
                        const char* description, int version);
// Parses the document of a packed file; false when the file cannot be opened. A file that is
// not a packed file, a damaged body and errors of the document raise Xml_Exception.
bool xmlReadPackedFile(Xml_Tree* tree, const WCHAR* path);

int xmlDepth();

void xmlOpenTag(int index);
void xmlCloseTagLine(int index);
void xmlCloseTag(int index);
// The attribute pairs (int tag index, const char* value) end at a tag index of -1.
void xmlBeginTag(int index, ...);
void xmlOpenTagAttrs(int index, ...);
void xmlEmptyTag(int index, ...);
void xmlEndTagOpen();
void xmlEndEmpty();
void xmlAttribute(int index, const char* text);
void xmlAttributeUnicode(int index, const UnicodeString& text);
void xmlQuoted(const char* text);
void xmlQuotedLine(const char* text);
void xmlTextElement(int index, const char* text);
void xmlTextElementUnicode(int index, const UnicodeString& text);
void xmlTextLine(const char* text);
void xmlCData(const char* text);
void xmlCDataBase64(const void* bytes, int count);
void xmlRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));
