// Typed values of the common library's XML document model: node texts and attributes (by name
// or by tag id), attribute texts stored as UTF-8, and bit strings.
#pragma once
#include <cstdint>

#include <SysUtils.hpp>

#include "common/base/buffers.h"
#include "common/base/xml.h"

int attributeCount(const Xml_Tree_Node* node);
const Xml_Attribute& attributeAt(const Xml_Tree_Node* node, int index);
// The value of the first attribute with that tag id, or null.
char* attributeValueById(const Xml_Tree_Node* node, int tagId);

int textAsInt(const Xml_Tree_Node* node);
double textAsDouble(const Xml_Tree_Node* node);
int attrIntById(const Xml_Tree_Node* node, int tagId, int defaultValue);
std::uint64_t attrHex64(const Xml_Tree_Node* node, const char* name);
std::uint64_t attrHex64ById(const Xml_Tree_Node* node, int tagId);
double attrDouble(const Xml_Tree_Node* node, const char* name, double defaultValue);
double attrDoubleById(const Xml_Tree_Node* node, int tagId, double defaultValue);
bool isTrueText(const char* text);
// Today's date when the attribute is absent or no date.
void attrDateById(TDateTime& target, const Xml_Tree_Node* node, int tagId);
// The caller owns the buffer.
MxBuff* textBase64(const Xml_Tree_Node* node);

// In place from UTF-8 to Windows-1250; null when absent.
char* attrFromUtf8(const Xml_Tree_Node* node, const char* name);
char* attrFromUtf8ById(const Xml_Tree_Node* node, int tagId);
// The same, answering a new copy (freed with free).
char* attrNewFromUtf8(const Xml_Tree_Node* node, const char* name);
char* attrNewFromUtf8ById(const Xml_Tree_Node* node, int tagId);
char* newFromUtf8(char* text);
char* attrNewById(const Xml_Tree_Node* node, int tagId);
// New texts: carriage returns dropped, each line feed written as CR LF.
char* withCrlf(const char* text);
char* newWithCrlfFromUtf8(const char* text);
void assignFromUtf8Crlf(MxStr& target, const char* text);
void assignAttrUtf8Crlf(MxStr& target, const Xml_Tree_Node* node, int tagId);

// '0' + each byte from first to last, in a result buffer.
const char* bitsToText(const std::uint8_t* first, const std::uint8_t* last);
// 1 for each character other than '0', 0 for '0', up to the end of the value or of the bytes.
void attrBitsById(const Xml_Tree_Node* node, int tagId, std::uint8_t* first, std::uint8_t* last);
