// Shared by the plug-in's own XML entries ("DataSheet.xml", "Carbonetmap.xml"): documents from and
// into streams, and numbers written with '.' and read with '.' or the user's decimal separator.
#pragma once
#include <Classes.hpp>
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>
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

// A stream in memory held in pieces of one size: it grows without moving what it holds, and
// never needs one block of its whole size, so an entry as large as a third of the memory left
// is still made (a stream in one block doubles and copies as it grows).
class PieceStream : public TStream {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t(1) << 20;
  PieceStream() = default;
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t GetSize() override { return static_cast<std::int64_t>(size_); }
  void SetSize(std::int64_t NewSize) override;
  std::size_t bytes() const { return size_; }
  // Calls f(bytes, count) for each piece in turn, with the bytes it holds.
  template <typename F>
  void eachPiece(F f) const {
    for (std::size_t i = 0, left = size_; left > 0; ++i) {
      const std::size_t n = std::min(left, kPieceBytes);
      f(pieces_[i].get(), n);
      left -= n;
    }
  }
  // Whether the stream holds exactly these bytes.
  bool holds(const void* bytes, std::size_t n) const;

 private:
  std::vector<std::unique_ptr<Byte[]>> pieces_;
  std::size_t size_ = 0;
  std::int64_t position_ = 0;
};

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
