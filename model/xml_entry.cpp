/*
 * Serves the plug-in's XML entries. Documents are made with newDocument, written into a stream
 * with write, and parsed back with read; PieceStream is an in-memory stream that holds the bytes
 * in fixed 1 MiB pieces. Numbers go out through formatNumber and come back through readNumber and
 * parseNumber. Texts go out through setText or setChildText, which write characters XML cannot
 * hold as _xHHHH_, and come back through readText or elementText, which undo that. Problems
 * gathers read failures into one EXmlError.
 */
#include "model/xml_entry.h"

#include <cmath>
#include <cstring>

#include <SysUtils.hpp>
#include <XMLDoc.hpp>

namespace entry {

_di_IXMLDocument newDocument(const char16_t* rootName) {
  _di_IXMLDocument doc = NewXMLDocument(u"1.0");
  doc->Encoding = u"UTF-8";
  doc->AddChild(rootName);
  return doc;
}

void write(const _di_IXMLDocument& doc, TStream* stream) { doc->SaveToStream(stream); }

_di_IXMLDocument read(TStream* stream, const char* what) {
  if (!stream) throw EXmlError(String(u"No stream to read ") + String::fromUtf8(what) + u" from.");
  // Parsing starts at the beginning of the stream, wherever an earlier write left the position.
  stream->Seek(0, soBeginning);
  _di_IXMLDocument doc = NewXMLDocument(u"1.0");
  // A text of blanks alone (a user text, a description) is a text as written.
  doc->SetParseOptions(doc->GetParseOptions() << poPreserveWhiteSpace);
  try {
    doc->LoadFromStream(stream);
  } catch (const EDOMParseError& e) {
    // A parser error becomes an EXmlError that carries the entry's name and the parser's message.
    throw EXmlError(String::fromUtf8(what) + u" cannot be read: " + e.Message());
  }
  return doc;
}

int PieceStream::Read(void* Buffer, int Count) {
  // A position at or past the end, or a negative one after a seek, reads nothing.
  if (Count <= 0 || position_ < 0 || static_cast<std::uint64_t>(position_) >= size_) return 0;
  std::size_t at = static_cast<std::size_t>(position_);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(Count), size_ - at);
  auto* to = static_cast<Byte*>(Buffer);
  for (std::size_t done = 0; done < n;) {
    // Copies piece by piece: with 1 MiB pieces, reading 20 bytes at 1048570 takes 6 bytes from the
    // end of piece 0, then 14 from the start of piece 1.
    const std::size_t in = at % kPieceBytes, k = std::min(n - done, kPieceBytes - in);
    std::memcpy(to + done, pieces_[at / kPieceBytes].get() + in, k);
    done += k;
    at += k;
  }
  position_ += static_cast<std::int64_t>(n);
  return static_cast<int>(n);
}

int PieceStream::Write(const void* Buffer, int Count) {
  if (Count <= 0 || position_ < 0) return 0;
  const std::size_t n = static_cast<std::size_t>(Count);
  std::size_t at = static_cast<std::size_t>(position_);
  // Growing first makes every piece that the copy below touches exist; a position past the end
  // leaves zeros between the old end and the written bytes.
  if (at + n > size_) SetSize(static_cast<std::int64_t>(at + n));
  const auto* from = static_cast<const Byte*>(Buffer);
  for (std::size_t done = 0; done < n;) {
    const std::size_t in = at % kPieceBytes, k = std::min(n - done, kPieceBytes - in);
    std::memcpy(pieces_[at / kPieceBytes].get() + in, from + done, k);
    done += k;
    at += k;
  }
  position_ += Count;
  return Count;
}

std::int64_t PieceStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: position_ = Offset; break;
    case soCurrent: position_ += Offset; break;
    case soEnd: position_ = static_cast<std::int64_t>(size_) + Offset; break;
  }
  return position_;
}

// Pieces are added as the size grows (what lies between the old and the new end reads as zeros)
// and given back as it shrinks; std::bad_alloc, with the stream as it was, when there is no room.
void PieceStream::SetSize(std::int64_t NewSize) {
  const std::size_t size = NewSize > 0 ? static_cast<std::size_t>(NewSize) : 0;
  // Rounds up to whole pieces: a size of 1048577 bytes needs 2 pieces, and a size of 0 needs none.
  const std::size_t count = (size + kPieceBytes - 1) / kPieceBytes;
  if (size > size_) {
    const std::size_t had = pieces_.size();
    try {
      // New pieces come from make_unique of an array, which zero-fills them.
      pieces_.reserve(count);
      while (pieces_.size() < count) pieces_.push_back(std::make_unique<Byte[]>(kPieceBytes));
    } catch (...) {
      // Drops the pieces this call added, so size_ and pieces_ still match when the allocation
      // failure is rethrown.
      pieces_.resize(had);
      throw;
    }
    // The rest of the last piece that was there may hold bytes cut off before.
    if (size_ % kPieceBytes) {
      const std::size_t in = size_ % kPieceBytes;
      std::memset(pieces_[size_ / kPieceBytes].get() + in, 0, std::min(kPieceBytes - in, size - size_));
    }
  } else {
    // Shrinking frees whole pieces past the new end; bytes cut from the last kept piece stay there
    // until a later growth zeroes them.
    pieces_.resize(count);
  }
  size_ = size;
  if (position_ > NewSize) position_ = static_cast<std::int64_t>(size_);
}

bool PieceStream::holds(const void* bytes, std::size_t n) const {
  // A different size means no match, without looking at the bytes; otherwise each piece is
  // compared with the next stretch of the given bytes.
  if (n != size_) return false;
  const auto* p = static_cast<const Byte*>(bytes);
  bool same = true;
  eachPiece([&](const Byte* piece, std::size_t k) {
    same = same && std::memcmp(piece, p, k) == 0;
    p += k;
  });
  return same;
}

namespace {
const TFormatSettings& decimalPoint() {
  // Built once, on first use: '.' as the separator, every other setting as a default
  // TFormatSettings has it.
  static const TFormatSettings dot = [] {
    TFormatSettings f;
    f.DecimalSeparator = u'.';
    return f;
  }();
  return dot;
}
}  // namespace

String formatNumber(double v) {
  String text = FloatToStr(v, decimalPoint());
  // Fifteen digits of a number next to the largest double round past it and would not read
  // back: such a number is written rounded toward zero.
  double back;
  if (std::isfinite(v) && !TryStrToFloat(text, back, decimalPoint()))
    text = FloatToStr(std::copysign(1.79769313486231e308, v), decimalPoint());
  return text;
}

double parseNumber(const String& text) {
  double v;
  // '.' is tried first, so a text written by formatNumber reads back whatever the user's separator
  // is.
  if (TryStrToFloat(text, v, decimalPoint()) || TryStrToFloat(text, v, FormatSettings)) return v;
  throw EConvertError(u"'" + xml::shortValue(text) + u"' is not a valid floating point value");
}

namespace {

bool isHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

int hexValue(char16_t c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; }

// The _xHHHH_ form at p (of n units), or -1.
int escapeAt(const char16_t* p, std::size_t n) {
  // Needs seven units; for example _x0041_ gives 0x41, that is 65.
  if (n < 7 || p[0] != u'_' || p[1] != u'x' || p[6] != u'_') return -1;
  int v = 0;
  for (int i = 2; i < 6; ++i) {
    if (!isHex(p[i])) return -1;
    v = v * 16 + hexValue(p[i]);
  }
  return v;
}

bool needsEscape(const char16_t* p, std::size_t i, std::size_t n) {
  char16_t c = p[i];
  // Tab and line feed are the only control characters kept as they are; carriage return and the
  // others are escaped.
  if (c < 0x20) return c != u'\t' && c != u'\n';
  if (c == 0xFFFE || c == 0xFFFF) return true;
  // A surrogate is kept only as part of a pair: a high one followed by a low one, or a low one
  // preceded by a high one.
  if (c >= 0xD800 && c <= 0xDBFF) return i + 1 >= n || p[i + 1] < 0xDC00 || p[i + 1] > 0xDFFF;
  if (c >= 0xDC00 && c <= 0xDFFF) return i == 0 || p[i - 1] < 0xD800 || p[i - 1] > 0xDBFF;
  // An underscore is escaped only where the units from it on would decode as a form, so _x0041_
  // typed by a user is written _x005F_x0041_ and reads back unchanged.
  return c == u'_' && escapeAt(p + i, n - i) >= 0;
}

}  // namespace

namespace {
std::size_t firstToEscape(const String& text) {
  const char16_t* p = text.c_str();
  const std::size_t n = static_cast<std::size_t>(text.Length());
  std::size_t i = 0;
  for (; i < n; ++i) {
    const char16_t c = p[i];
    // Units from 0x20 to below 0xD800, other than the underscore, need no escape; every other
    // unit, U+FFFE and U+FFFF included, goes through the full test.
    if (c >= 0x20 && c < 0xD800 && c != u'_') continue;  // most letters, without the full test
    if (needsEscape(p, i, n)) break;
  }
  return i;
}
}  // namespace

bool needsEncoding(const String& text) { return firstToEscape(text) < static_cast<std::size_t>(text.Length()); }

String encodeText(const String& text) {
  const char16_t* p = text.c_str();
  const std::size_t n = static_cast<std::size_t>(text.Length());
  std::size_t i = firstToEscape(text);
  // A text with nothing to escape is returned unchanged; otherwise everything before the first
  // escape is copied in one piece.
  if (i == n) return text;
  std::u16string out(p, i);
  static const char16_t digits[] = u"0123456789ABCDEF";
  for (; i < n; ++i) {
    if (!needsEscape(p, i, n)) {
      out += p[i];
      continue;
    }
    const char16_t c = p[i];
    out += u"_x";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
    out += u'_';
  }
  return String(out);
}

void decodeInPlace(String& text) {
  const char16_t* p = text.c_str();
  const std::size_t n = static_cast<std::size_t>(text.Length());
  std::u16string out;
  std::size_t done = 0;
  // Stops where fewer than seven units are left, since no form fits there.
  for (std::size_t i = 0; i + 7 <= n; ++i) {
    if (p[i] != u'_') continue;
    int v = escapeAt(p + i, n - i);
    if (v < 0) continue;
    out.append(p + done, i - done);
    out += static_cast<char16_t>(v);
    // Moves to the closing underscore, so the loop's increment resumes after the form; a decoded
    // underscore is never read again as the start of another form.
    i += 6;
    done = i + 1;
  }
  if (done == 0) return;
  out.append(p + done, n - done);
  text = String(std::move(out));
}

String decodeText(const String& text) {
  String out = text;
  decodeInPlace(out);
  return out;
}

void setText(const xml::Node& node, const String& name, const String& text) {
  if (needsEncoding(text)) node->SetAttribute(name, encodeText(text));
  else node->SetAttribute(name, text);
}

void setChildText(const xml::Node& node, const String& name, const String& text) {
  if (needsEncoding(text)) node->SetChildValue(name, encodeText(text));
  else node->SetChildValue(name, text);
}

String elementText(const xml::Node& node) {
  String t = xml::text(node);
  decodeInPlace(t);
  return t;
}

// An empty value is told from an absent attribute by a second look.
void readText(const xml::Node& node, const String& name, String& field) {
  String value = node->GetAttribute(name);
  if (!value.IsEmpty() || node->HasAttribute(name)) {
    decodeInPlace(value);
    field = std::move(value);
  }
}

void readNumber(const xml::Node& node, const String& name, double& field) {
  String value = node->GetAttribute(name);
  if (value.IsEmpty() && !node->HasAttribute(name)) return;
  try {
    field = parseNumber(value);
  } catch (const EConvertError& e) {
    throw EConvertError(name + u": " + e.Message());
  }
}

namespace {
// A message names this many problems; the rest are counted.
constexpr int kProblemsNamed = 8;
}  // namespace

void Problems::add(const String& what) {
  // Counts every problem but appends only the first eight, separated by '; '.
  if (count_++ < kProblemsNamed) text_ += (text_.IsEmpty() ? String() : String(u"; ")) + what;
}

void Problems::raise(const String& entryName) const {
  if (count_ == 0) return;
  String text = entryName + u": " + text_;
  // With 11 problems, the message names 8 and ends with "(and 3 more).".
  if (count_ > kProblemsNamed) text += u" (and " + IntToStr(count_ - kProblemsNamed) + u" more)";
  throw EXmlError(text + u".");
}

}  // namespace entry
