// The writing side of the xlsx component: the calls that fill a sheet, and the package made
// from the whole workbook (the cells read and the cells written) with libxlsxwriter.
#include "xlsx_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <fileapi.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <winsim.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "XLSReadWriteII5.hpp"
#include "xlsx_fonts.h"
#include "xlsx_scratch.h"
#include "xlsx_strings.h"
#include "xlsx_whole.h"

namespace xlsx {

namespace {

constexpr int kMaxRows = 1048576, kMaxCols = 16384, kMaxLinkLength = 2079;
constexpr int kMaxOutlineLevel = 7;

[[noreturn]] void fail(const UnicodeString& message) { throw EXLSReadWriteError(message); }

void checkCell(int col, int row) {
  if (col < 0 || col >= kMaxCols || row < 0 || row >= kMaxRows)
    fail(u"The cell " + ColRowToRefStr(col, row) + u" lies outside a worksheet.");
}

bool isHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// "_x" + four hex digits + "_" at i: the file's escape of one UTF-16 unit.
bool escapeAt(std::u16string_view s, std::size_t i) {
  return i + 6 < s.size() && s[i] == u'_' && s[i + 1] == u'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
         isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == u'_';
}

// Walks the text by characters: a surrogate pair is one, a lone surrogate one of its own
// (answered with `valid` false, as are U+FFFE, U+FFFF and the control characters but tab and
// line feed: what XML cannot hold).
template <class F>
void forEachChar(std::u16string_view s, F f) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      f(i, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00), true);
      ++i;
      continue;
    }
    const bool valid = (c >= 0x20 || c == u'\t' || c == u'\n') && c != 0xFFFE && c != 0xFFFF && (c < 0xD800 || c > 0xDFFF);
    f(i, char32_t(c), valid);
  }
}

// Whether the character at i goes to the file as its escape "_xHHHH_" (seven characters there).
// Control characters (but NUL) go as they are: the writer escapes them itself.
bool escaped(std::u16string_view text, std::size_t i, char32_t cp, bool valid) {
  return !(valid || (cp > 0 && cp < 0x20)) || (cp == u'_' && escapeAt(text, i));
}

}  // namespace

std::size_t fileTextFit(std::u16string_view text, std::size_t limit) {
  // Seven characters a unit at most: a short text always fits.
  if (text.size() <= limit / 7) return text.size();
  std::size_t best = 0, counted = 0;  // counted: the file's characters of text[0, at)
  bool done = false;
  // Whether text[0, k) fits: a "_" whose escape does not lie whole in it counts one there.
  auto fits = [&](std::size_t k) {
    std::size_t n = counted;
    for (std::size_t p = k > 6 ? k - 6 : 0; p < k; ++p)
      if (escapeAt(text, p)) n -= 6;
    return k <= limit && n <= limit;
  };
  forEachChar(text, [&](std::size_t at, char32_t cp, bool valid) {
    if (done) return;
    if (!fits(at)) {
      done = true;
      return;
    }
    best = at;
    counted += escaped(text, at, cp, valid) ? 7 : 1;
  });
  if (!done && fits(text.size())) best = text.size();
  // A line break CR LF stays whole.
  if (best > 0 && best < text.size() && text[best - 1] == u'\r' && text[best] == u'\n') --best;
  return best;
}

std::string fileText(std::u16string_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // Plain ASCII, the usual text, goes as it is.
  while (i < text.size() && text[i] >= 0x20 && text[i] < 0x80 && text[i] != u'_') out += static_cast<char>(text[i++]);
  if (i == text.size()) return out;
  forEachChar(text.substr(i), [&](std::size_t at, char32_t cp, bool valid) {
    if (!escaped(text, i + at, cp, valid)) return winsim::appendUtf8(out, cp);
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
    out += '_';
  });
  return out;
}

std::size_t StyleHash::operator()(const TXLSCellStyle& s) const noexcept {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(s.horiz | (s.vert << 4) | (s.wrap << 8) | (s.bold << 9) | (s.dateTime << 10) | (s.italic << 11) |
      (s.strikeOut << 12) | (std::uint64_t(std::uint16_t(s.fontCharset)) << 16));
  if (!s.fontName.empty()) mix(std::hash<std::string>()(s.fontName));
  if (s.fontSize != 0) mix(std::hash<double>()(s.fontSize));
  mix(s.fill);
  mix(s.font);
  for (const auto& b : s.borders) mix((std::uint64_t(b.style) << 32) | b.color);
  return static_cast<std::size_t>(h);
}

WCell& SheetWrites::cell(int col, int row) {
  checkCell(col, row);
  if (static_cast<std::size_t>(row) >= rows.size()) rows.resize(static_cast<std::size_t>(row) + 1);
  auto& cells = rows[static_cast<std::size_t>(row)].cells;
  const auto c = static_cast<std::uint16_t>(col);
  if (cells.empty() || cells.back().col < c) {
    cells.emplace_back();
    cells.back().col = c;
    return cells.back();
  }
  auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const WCell& a, std::uint16_t v) { return a.col < v; });
  if (it != cells.end() && it->col == c) return *it;
  it = cells.insert(it, WCell());
  it->col = c;
  return *it;
}

const WCell* SheetWrites::find(int col, int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || col < 0) return nullptr;
  const auto& cells = rows[static_cast<std::size_t>(row)].cells;
  auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const WCell& a, int v) { return a.col < v; });
  return it != cells.end() && it->col == col ? &*it : nullptr;
}

std::uint32_t SheetWrites::addText(const std::string& utf8) {
  textBytes += utf8;
  textEnds.push_back(static_cast<std::uint32_t>(textBytes.size()));
  return static_cast<std::uint32_t>(textEnds.size() - 1);
}

std::string_view SheetWrites::text(std::uint32_t i) const {
  const std::uint32_t begin = i == 0 ? 0 : textEnds[i - 1];
  return std::string_view(textBytes).substr(begin, textEnds[i] - begin);
}

std::uint32_t SheetWrites::styleId(const TXLSCellStyle& s) {
  auto it = styleIndex.find(s);
  if (it != styleIndex.end()) return it->second;
  styles.push_back(s);
  const auto id = static_cast<std::uint32_t>(styles.size() - 1);
  styleIndex.emplace(s, id);
  return id;
}

std::string encodeLinkTarget(const std::u16string& target) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out, bytes;
  out.reserve(target.size());
  forEachChar(target, [&](std::size_t, char32_t cp, bool valid) {
    bytes.clear();
    winsim::appendUtf8(bytes, cp);
    for (unsigned char c : bytes) {
      if (!valid || c < 0x20 || c == 0x7F || std::strchr(" \"#%<>[]^`{|}", c)) {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
    }
  });
  return out;
}

class FormatCache;

void SheetWritesDeleter::operator()(SheetWrites* w) const { delete w; }

struct WriteAccess {
  static SheetWrites& writes(TXLSWorksheet& s) {
    if (!s.writes_) s.writes_.reset(new SheetWrites());
    return *s.writes_;
  }
  static const SheetWrites* writes(const TXLSWorksheet& s) { return s.writes_.get(); }
  static TXLSWorksheet* newSheet(const UnicodeString& name) {
    return new TXLSWorksheet(name, std::make_shared<const StringPool>());
  }
  // Writes the package to hostPath with the writer's scratch data in the folder (in memory for an
  // empty one).
  static void writePackage(const TXLSReadWriteII5& xls, const std::string& hostPath, const std::string& scratch);
  // Answers the rows it handed to the writer.
  static WrittenRows writeSheet(lxw_workbook* wb, FormatCache& formats, const TXLSWorksheet& sheet);
};

}  // namespace xlsx

using xlsx::WCell;
using xlsx::WriteAccess;

// --- filling a sheet ---

namespace {

bool validSheetName(const UnicodeString& name) {
  if (name.IsEmpty() || name.Length() > 31) return false;
  if (name[1] == u'\'' || name[name.Length()] == u'\'') return false;
  for (char16_t c : name.str())
    if (c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' || c == u'\\') return false;
  // A name stands in the workbook's XML as it is: it cannot carry what XML cannot hold.
  bool holdable = true;
  xlsx::forEachChar(name.str(), [&](std::size_t, char32_t cp, bool valid) { holdable &= valid && cp >= 0x20; });
  return holdable;
}

}  // namespace

UnicodeString ColRowToRefStr(int col, int row) {
  if (col < 0 || row < 0) return u"(" + IntToStr(col) + u", " + IntToStr(row) + u")";
  std::u16string letters;
  for (long long c = col; c >= 0; c = c / 26 - 1) letters.insert(letters.begin(), static_cast<char16_t>(u'A' + c % 26));
  return UnicodeString(letters) + IntToStr(static_cast<long long>(row) + 1);
}

void TXLSWorksheet::SetName(const UnicodeString& name) {
  if (!validSheetName(name))
    throw EXLSReadWriteError(u"\"" + name + u"\" cannot name a worksheet: it needs 1 to 31 characters, none of "
                             u"[ ] : * ? / \\ nor control characters, and no apostrophe at either end.");
  name_ = name;
}

void TXLSWorksheet::SetAsString(int col, int row, const UnicodeString& value) {
  if (value.Length() > kMaxCellText)
    throw EXLSReadWriteError(u"A cell holds at most 32767 characters; the text for " + ColRowToRefStr(col, row) +
                             u" has " + IntToStr(value.Length()) + u".");
  std::string text = xlsx::fileText(value.str());
  // The writer counts the escapes too: U+FFFE, U+FFFF, a lone surrogate or NUL take seven.
  const auto inFile = text.size() <= static_cast<std::size_t>(kMaxCellText)
                          ? 0
                          : static_cast<int>(std::count_if(text.begin(), text.end(), [](char b) { return (b & 0xC0) != 0x80; }));
  if (inFile > kMaxCellText)
    throw EXLSReadWriteError(u"A cell holds at most 32767 characters; the text for " + ColRowToRefStr(col, row) +
                             u" takes " + IntToStr(inFile) + u" in the file, with the escapes of the characters XML "
                             u"cannot hold.");
  auto& w = WriteAccess::writes(*this);
  WCell& c = w.cell(col, row);
  c.type = WCell::Text;
  c.text = w.addText(text);
}

int TXLSWorksheet::CellTextFit(const UnicodeString& value) {
  return static_cast<int>(xlsx::fileTextFit(value.str(), static_cast<std::size_t>(kMaxCellText)));
}

void TXLSWorksheet::SetAsFloat(int col, int row, double value) {
  if (!std::isfinite(value))
    throw EXLSReadWriteError(u"A cell holds only finite numbers; the number for " + ColRowToRefStr(col, row) +
                             u" is " + FloatToStr(value) + u".");
  WCell& c = WriteAccess::writes(*this).cell(col, row);
  c.type = WCell::Number;
  c.number = value;
}

void TXLSWorksheet::SetAsBoolean(int col, int row, bool value) {
  WCell& c = WriteAccess::writes(*this).cell(col, row);
  c.type = WCell::Boolean;
  c.number = 0;
  c.boolean = value;
}

void TXLSWorksheet::SetAsBlank(int col, int row, bool keep) {
  auto& w = WriteAccess::writes(*this);
  if (keep) {
    w.cell(col, row).type = WCell::Blank;
    return;
  }
  if (row >= 0 && static_cast<std::size_t>(row) < w.rows.size()) {
    auto& cells = w.rows[static_cast<std::size_t>(row)].cells;
    cells.erase(std::remove_if(cells.begin(), cells.end(), [col](const WCell& c) { return c.col == col; }), cells.end());
  }
}

void TXLSWorksheet::SetAsDateTime(int col, int row, TDateTime value) {
  auto& w = WriteAccess::writes(*this);
  WCell& c = w.cell(col, row);
  c.type = WCell::Number;
  c.number = value.Val;
  TXLSCellStyle s = w.styles[c.style];
  s.dateTime = true;
  c.style = w.styleId(s);
}

TXLSCellStyle TXLSWorksheet::CellStyle(int col, int row) const {
  const auto* w = WriteAccess::writes(*this);
  const WCell* c = w ? w->find(col, row) : nullptr;
  return c ? w->styles[c->style] : TXLSCellStyle();
}

void TXLSWorksheet::SetCellStyle(int col, int row, const TXLSCellStyle& style) {
  auto& w = WriteAccess::writes(*this);
  WCell& c = w.cell(col, row);
  c.style = w.styleId(style);
}

namespace {
template <class F>
void changeStyle(TXLSWorksheet& sheet, int col, int row, F change) {
  TXLSCellStyle s = sheet.CellStyle(col, row);
  change(s);
  sheet.SetCellStyle(col, row, s);
}
}  // namespace

void TXLSWorksheet::SetCellHorizAlignment(int col, int row, TXLSHorizAlignment align) {
  changeStyle(*this, col, row, [align](TXLSCellStyle& s) { s.horiz = align; });
}
void TXLSWorksheet::SetCellVertAlignment(int col, int row, TXLSVertAlignment align) {
  changeStyle(*this, col, row, [align](TXLSCellStyle& s) { s.vert = align; });
}
void TXLSWorksheet::SetCellWrapText(int col, int row, bool wrap) {
  changeStyle(*this, col, row, [wrap](TXLSCellStyle& s) { s.wrap = wrap; });
}
void TXLSWorksheet::SetCellFillColor(int col, int row, std::uint32_t rgb) {
  changeStyle(*this, col, row, [rgb](TXLSCellStyle& s) { s.fill = rgb & 0xFFFFFFu; });
}
void TXLSWorksheet::SetCellColorsAndFontStyle(int col, int row, std::uint32_t fillRgb, std::uint32_t fontRgb,
                                              TXLSFontStyles style) {
  changeStyle(*this, col, row, [=](TXLSCellStyle& s) {
    s.fill = fillRgb & 0xFFFFFFu;
    s.font = fontRgb & 0xFFFFFFu;
    s.bold = (style & xfsBold) != 0;
    s.italic = (style & xfsItalic) != 0;
    s.strikeOut = (style & xfsStrikeOut) != 0;
  });
}
void TXLSWorksheet::SetCellBorders(int col, int row, const TXLSBorder& left, const TXLSBorder& top,
                                   const TXLSBorder& right, const TXLSBorder& bottom) {
  changeStyle(*this, col, row, [&](TXLSCellStyle& s) {
    const TXLSBorder* sides[4] = {&left, &top, &right, &bottom};
    for (int i = 0; i < 4; ++i) s.borders[i] = {sides[i]->style, sides[i]->color & 0xFFFFFFu};
  });
}

void TXLSWorksheet::MergeCells(int col1, int row1, int col2, int row2) {
  xlsx::checkCell(col1, row1);
  xlsx::checkCell(col2, row2);
  if (col2 < col1 || row2 < row1 || (col1 == col2 && row1 == row2))
    throw EXLSReadWriteError(u"Cells " + ColRowToRefStr(col1, row1) + u" to " + ColRowToRefStr(col2, row2) +
                             u" are not a range of two or more cells to merge.");
  auto& w = WriteAccess::writes(*this);
  for (const auto& m : w.merges)
    if (col1 <= m.col2 && m.col1 <= col2 && row1 <= m.row2 && m.row1 <= row2)
      throw EXLSReadWriteError(u"The merged range at " + ColRowToRefStr(col1, row1) + u" overlaps one merged before.");
  w.merges.push_back({col1, row1, col2, row2});
}

void TXLSWorksheet::GroupRows(int row1, int row2, bool /*collapsed*/) {
  if (row2 < row1) return;
  xlsx::checkCell(0, row1);
  xlsx::checkCell(0, row2);
  auto& w = WriteAccess::writes(*this);
  for (int r = row1; r <= row2; ++r)
    if (static_cast<std::size_t>(r) < w.rows.size() && w.rows[static_cast<std::size_t>(r)].level >= xlsx::kMaxOutlineLevel)
      throw EXLSReadWriteError(u"Row " + IntToStr(r + 1) + u" cannot be grouped: a worksheet has at most " +
                               IntToStr(xlsx::kMaxOutlineLevel) + u" outline levels.");
  if (static_cast<std::size_t>(row2) >= w.rows.size()) w.rows.resize(static_cast<std::size_t>(row2) + 1);
  for (int r = row1; r <= row2; ++r) ++w.rows[static_cast<std::size_t>(r)].level;
}

int TXLSWorksheet::RowOutlineLevel(int row) const {
  const auto* w = WriteAccess::writes(*this);
  if (!w || row < 0 || static_cast<std::size_t>(row) >= w->rows.size()) return 0;
  return w->rows[static_cast<std::size_t>(row)].level;
}

void TXLSWorksheet::MakeHyperlink(int col, int row, const UnicodeString& target, const UnicodeString& text) {
  xlsx::checkCell(col, row);
  auto& w = WriteAccess::writes(*this);
  const std::uint64_t key = (static_cast<std::uint64_t>(row) << 16) | static_cast<std::uint64_t>(col);
  auto existing = w.linkIndex.find(key);
  if (existing == w.linkIndex.end() && static_cast<int>(w.links.size()) >= kMaxHyperlinks)
    throw EXLSReadWriteError(u"A worksheet holds at most " + IntToStr(kMaxHyperlinks) + u" links.");
  std::string encoded = xlsx::encodeLinkTarget(target.str());
  if (encoded.empty() || static_cast<int>(encoded.size()) > xlsx::kMaxLinkLength) {
    // The message quotes the start of the target only.
    constexpr std::size_t kQuoted = 40;
    std::u16string quoted = target.str();
    if (quoted.size() > kQuoted) {
      const std::size_t n = quoted[kQuoted - 1] >= 0xD800 && quoted[kQuoted - 1] <= 0xDBFF ? kQuoted - 1 : kQuoted;
      quoted = quoted.substr(0, n) + u"...";
    }
    throw EXLSReadWriteError(u"A link target must have 1 to " + IntToStr(xlsx::kMaxLinkLength) +
                             u" characters in the file; the one for " + ColRowToRefStr(col, row) + u" has " +
                             IntToStr(static_cast<int>(encoded.size())) + u": \"" + UnicodeString(quoted) + u"\".");
  }
  SetAsString(col, row, text);
  xlsx::WLink link{static_cast<std::uint32_t>(row), static_cast<std::uint16_t>(col), std::move(encoded),
                   xlsx::fileText(text.str())};
  if (existing != w.linkIndex.end()) {
    w.links[existing->second] = std::move(link);
  } else {
    w.linkIndex.emplace(key, w.links.size());
    w.links.push_back(std::move(link));
  }
}

bool TXLSWorksheet::HyperlinkTargetFits(const UnicodeString& target) {
  const std::string encoded = xlsx::encodeLinkTarget(target.str());
  return !encoded.empty() && static_cast<int>(encoded.size()) <= xlsx::kMaxLinkLength;
}

int TXLSWorksheet::HyperlinkCount() const {
  const auto* w = WriteAccess::writes(*this);
  return w ? static_cast<int>(w->links.size()) : 0;
}

void TXLSWorksheet::SetColumnPixelWidth(int col, int pixels) {
  xlsx::checkCell(col, 0);
  WriteAccess::writes(*this).columnPixels[col] = std::max(0, pixels);
}

int TXLSWorksheet::ColumnPixelWidth(int col) const {
  const auto* w = WriteAccess::writes(*this);
  if (!w) return 0;
  auto it = w->columnPixels.find(col);
  return it == w->columnPixels.end() ? 0 : it->second;
}

void TXLSWorksheet::SetRowPixelHeight(int row, int pixels) {
  xlsx::checkCell(0, row);
  auto& w = WriteAccess::writes(*this);
  if (static_cast<std::size_t>(row) >= w.rows.size()) w.rows.resize(static_cast<std::size_t>(row) + 1);
  w.rows[static_cast<std::size_t>(row)].heightPixels = std::max(0, pixels);
}

int TXLSWorksheet::RowPixelHeight(int row) const {
  const auto* w = WriteAccess::writes(*this);
  if (!w || row < 0 || static_cast<std::size_t>(row) >= w->rows.size()) return kDefaultRowPixels;
  const int h = w->rows[static_cast<std::size_t>(row)].heightPixels;
  return h < 0 ? kDefaultRowPixels : h;
}

bool TXLSWorksheet::RowSumsBelow() const {
  const auto* w = WriteAccess::writes(*this);
  return !w || w->rowSumsBelow;
}

void TXLSWorksheet::SetRowSumsBelow(bool below) { WriteAccess::writes(*this).rowSumsBelow = below; }

void TXLSWorksheet::InsertImage(const UnicodeString& name, TStream* stream, int col, int row, double xOffset,
                                double yOffset, double scale) {
  xlsx::checkCell(col, row);
  if (!stream) throw EXLSReadWriteError(u"No stream for the picture \"" + name + u"\".");
  std::vector<std::uint8_t> bytes;
  stream->Seek(0, soBeginning);
  std::uint8_t buf[65536];
  for (int n; (n = stream->Read(buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kPng, 8) != 0)
    throw EXLSReadWriteError(u"The picture \"" + name + u"\" is not a PNG picture.");
  if (!(scale > 0)) throw EXLSReadWriteError(u"The picture \"" + name + u"\" needs a scale above 0.");
  // The name is the picture's description, an attribute: what XML cannot hold becomes U+FFFD.
  std::string description;
  xlsx::forEachChar(name.str(), [&](std::size_t, char32_t cp, bool valid) { winsim::appendUtf8(description, valid ? cp : 0xFFFD); });
  WriteAccess::writes(*this).images.push_back({std::move(description), std::move(bytes), col, row, xOffset, yOffset, scale});
}

int TXLSWorksheet::ImageCount() const {
  const auto* w = WriteAccess::writes(*this);
  return w ? static_cast<int>(w->images.size()) : 0;
}

// --- sheets ---

TXLSWorksheet* TXLSReadWriteII5::TSheets::Add() {
  for (int n = 1;; ++n) {
    UnicodeString name = u"Sheet" + IntToStr(n);
    bool used = false;
    for (const auto& s : list_) used = used || SameText(s->Name(), name);
    if (!used) {
      list_.emplace_back(WriteAccess::newSheet(name));
      return list_.back().get();
    }
  }
}

void TXLSReadWriteII5::TSheets::Delete(int index) {
  if (index < 0 || index >= Count())
    throw EXLSReadWriteError(u"There is no worksheet " + IntToStr(index) + u" to delete.");
  list_.erase(list_.begin() + index);
}

// --- the package ---

namespace xlsx {

namespace {

lxw_color_t lxwColor(std::uint32_t rgb) { return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb & 0xFFFFFFu; }

std::uint8_t lxwBorder(TXLSBorderStyle s) {
  switch (s) {
    case cbsThin: return LXW_BORDER_THIN;
    case cbsMedium: return LXW_BORDER_MEDIUM;
    default: return LXW_BORDER_NONE;
  }
}

}  // namespace

// The libxlsxwriter formats of one package, one per distinct cell format.
class FormatCache {
 public:
  explicit FormatCache(lxw_workbook* wb) : wb_(wb) {}
  lxw_format* get(const TXLSCellStyle& s) {
    auto it = formats_.find(s);
    if (it != formats_.end()) return it->second;
    lxw_format* f = workbook_add_format(wb_);
    if (!f) throw std::bad_alloc();
    if (s.horiz == chaLeft) format_set_align(f, LXW_ALIGN_LEFT);
    if (s.horiz == chaCenter) format_set_align(f, LXW_ALIGN_CENTER);
    if (s.horiz == chaRight) format_set_align(f, LXW_ALIGN_RIGHT);
    if (s.vert == cvaCenter) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (s.vert == cvaTop) format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    if (s.wrap) format_set_text_wrap(f);
    if (s.bold) format_set_bold(f);
    if (s.italic) format_set_italic(f);
    if (s.strikeOut) format_set_font_strikeout(f);
    if (!s.fontName.empty()) format_set_font_name(f, s.fontName.c_str());
    if (s.fontSize > 0) format_set_font_size(f, s.fontSize);
    if (s.fontCharset >= 0) format_set_font_charset(f, static_cast<std::uint8_t>(s.fontCharset));
    if (s.dateTime) format_set_num_format(f, "yyyy-mm-dd hh:mm:ss");
    if (s.fill != TXLSCellStyle::kNoColor) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, lxwColor(s.fill));
    }
    if (s.font != TXLSCellStyle::kNoColor) format_set_font_color(f, lxwColor(s.font));
    void (*const setStyle[4])(lxw_format*, uint8_t) = {format_set_left, format_set_top, format_set_right,
                                                        format_set_bottom};
    void (*const setColor[4])(lxw_format*, lxw_color_t) = {format_set_left_color, format_set_top_color,
                                                            format_set_right_color, format_set_bottom_color};
    for (int i = 0; i < 4; ++i) {
      if (s.borders[i].style == cbsNone) continue;
      setStyle[i](f, lxwBorder(s.borders[i].style));
      setColor[i](f, lxwColor(s.borders[i].color));
    }
    formats_.emplace(s, f);
    addFont(s);
    return f;
  }

  // The distinct fonts of the formats in the writer's order (its default font first), and
  // whether any has a character set, which the writer leaves out of the package.
  const std::vector<FontCharset>& fonts() const { return fonts_; }
  bool hasCharsets() const { return hasCharsets_; }

 private:
  void addFont(const TXLSCellStyle& s) {
    FontCharset font;
    font.key.bold = s.bold;
    font.key.italic = s.italic;
    font.key.strikeOut = s.strikeOut;
    if (s.fontSize > 0) font.key.size = s.fontSize;
    if (!s.fontName.empty()) font.key.name = s.fontName;
    if (s.font != TXLSCellStyle::kNoColor) {
      char rgb[16];
      std::snprintf(rgb, sizeof rgb, "FF%06X", static_cast<unsigned>(s.font & 0xFFFFFFu));
      font.key.color = rgb;
    }
    font.charset = s.fontCharset;
    for (const auto& f : fonts_)
      if (f.key == font.key && std::max(f.charset, 0) == std::max(font.charset, 0)) return;
    hasCharsets_ |= font.charset >= 0;
    fonts_.push_back(std::move(font));
  }

  lxw_workbook* wb_;
  std::unordered_map<TXLSCellStyle, lxw_format*, StyleHash> formats_;
  std::vector<FontCharset> fonts_ = {FontCharset()};  // the writer's default font
  bool hasCharsets_ = false;
};

namespace {

struct PackageFailure {
  UnicodeString message;
  bool cannotCreate = false;  // the file itself cannot be made
  bool refused = false;       // the place takes no file or no write of it: the next place may
  int unwritten = 0;          // a write not taken for its size: ENOSPC, EDQUOT, EFBIG or ENOMEM
};

// The errors of a write refused for its size: a full disk, the user's quota, the process's file
// size limit, memory.
bool sizeRefused(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG || err == ENOMEM; }

void check(lxw_error e, const char* what) {
  if (e != LXW_NO_ERROR)
    throw PackageFailure{UnicodeString::fromUtf8(std::string(what) + ": " + lxw_strerror(e))};
}

// The writer puts sixteen digits in the file; those of a number next to the largest double
// round past it, and no reader takes them: such a number is written rounded toward zero.
double writableNumber(double v) {
  constexpr double kLargest = 1.797693134862315e308;
  return std::isfinite(v) && std::fabs(v) > kLargest ? std::copysign(kLargest, v) : v;
}

// A link shown as its text. The writer shows the target where the text is empty: such a cell is
// written blank after the link, so that it stays empty.
void writeLink(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const WLink& link, lxw_format* f, lxw_format* plain,
               const std::string& text) {
  check(worksheet_write_url_opt(ws, r, c, link.target.c_str(), f, text.empty() ? nullptr : text.c_str(), nullptr),
        "link");
  if (text.empty()) check(worksheet_write_blank(ws, r, c, f ? f : plain), "link");
}

UnicodeString systemReason(int err);

// A write of the place that did not take its bytes: refused for their size, or the place's
// disk failing it.
PackageFailure writeFailure(int err, const UnicodeString& what) {
  if (sizeRefused(err)) return PackageFailure{systemReason(err), false, false, err};
  return PackageFailure{what + systemReason(err), false, true};
}

// A scratch file that could not be made, written, read or moved in.
PackageFailure scratchFailure(int err) { return writeFailure(err, u"the writer's scratch data cannot be kept: "); }

// The component writes through a file stream, which the platform refuses for a file marked
// read-only, whoever runs it: such a target is left as it is, its mark too.
void refuseReadOnlyTarget(const UnicodeString& fileName) {
  const DWORD a = GetFileAttributesW(fileName.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return;
  if (a & FILE_ATTRIBUTE_READONLY) throw PackageFailure{u"Access is denied", true};
  // And a file the user may not write (its access list): not replaced, whoever may write its folder.
  HANDLE h = CreateFileW(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  else if (GetLastError() == ERROR_ACCESS_DENIED) throw PackageFailure{u"Access is denied", true};
}

// The writer tells its failures on the standard error stream as well as in its answers. While
// it runs that stream leads nowhere: the component's own error tells the caller what failed.
class QuietWriter {
 public:
  QuietWriter() {
    cookie_io_functions_t discard{};
    discard.write = [](void*, const char*, std::size_t n) -> ssize_t { return static_cast<ssize_t>(n); };
    sink_ = ::fopencookie(nullptr, "w", discard);
    if (sink_) stderr = sink_;
  }
  ~QuietWriter() {
    if (!sink_) return;
    stderr = saved_;
    std::fclose(sink_);
  }
  QuietWriter(const QuietWriter&) = delete;
  QuietWriter& operator=(const QuietWriter&) = delete;

 private:
  std::FILE* const saved_ = stderr;
  std::FILE* sink_ = nullptr;
};

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether both paths exist on one disk and, with sameFile, are one file there.
bool sameDisk(const std::string& a, const std::string& b, bool sameFile = false) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         (!sameFile || sa.st_ino == sb.st_ino);
}

// The process's temporary folder.
std::string temporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The room left on the disk of the folder, or -1 when the system does not tell.
long long freeRoom(const std::string& folder) {
  struct statvfs v {};
  if (::statvfs(folder.c_str(), &v) != 0) return -1;
  return static_cast<long long>(v.f_bavail) * static_cast<long long>(v.f_frsize);
}

// Whether the folder's disk has no free file entries (inodes) left, as far as the system tells.
bool noFileEntries(const std::string& folder) {
  struct statvfs v {};
  return ::statvfs(folder.c_str(), &v) == 0 && v.f_files > 0 && v.f_favail == 0;
}

// A size as a user reads it: KB below a megabyte, else MB with one decimal; what a save needs
// rounded up, the room a disk has rounded down, so that a save that does not fit never reads as
// needing what the disk has.
UnicodeString sizeText(long long bytes, bool down = false) {
  if (bytes < 1000 * 1000) {
    const long long kb = down ? bytes / 1000 : (std::max(bytes, 1LL) + 999) / 1000;
    return IntToStr(static_cast<int>(kb)) + u" KB";
  }
  const long long tenths = down ? bytes / 100000 : (bytes + 99999) / 100000;
  return IntToStr(static_cast<int>(tenths / 10)) + u"." + IntToStr(static_cast<int>(tenths % 10)) + u" MB";
}

UnicodeString diskOf(const std::string& folder) { return u"\"" + UnicodeString(winsim::toWindowsPath(folder)) + u"\""; }

// The workbook refused for its size by the folder's disk, told by the reason: a disk without
// room with what the save needs there (where that is known) and the room it has; the user's quota
// on that disk; the size a file of this process may have. `needed` is -1 where it is not known.
PackageFailure unwritten(int err, const std::string& folder, long long needed = -1, bool creating = false) {
  const UnicodeString needs = needed >= 0 ? u"the workbook needs " + sizeText(needed) : UnicodeString();
  UnicodeString message = systemReason(err);
  if (err == ENOSPC && creating && noFileEntries(folder)) {
    // Room, but no entry for one more file: the disk holds as many files as it can.
    message += u": the disk of " + diskOf(folder) + u" has no room for another file (all its file entries are in use)";
  } else if (err == ENOSPC) {
    message += u": " + (needed >= 0 ? needs : UnicodeString(u"the workbook does not fit")) + u" on the disk of " +
               diskOf(folder);
    const long long room = freeRoom(folder);
    if (room >= 0) message += u", which has " + sizeText(room, true) + u" free";
  } else if (err == EDQUOT) {
    message += (needed >= 0 ? u": " + needs + u" on" : UnicodeString(u" on")) + u" the disk of " + diskOf(folder);
  } else if (err == EFBIG) {
    rlimit limit{};
    const bool limited = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    if (needed >= 0 || limited) message += u": ";
    if (needed >= 0) message += needs + (limited ? u", and " : u"");
    if (limited) message += u"a file may have at most " + sizeText(static_cast<long long>(limit.rlim_cur), true) + u" here";
  }
  return PackageFailure{message, false, false, err};
}

// The system's reason for a file that cannot be made or written, as the platform words it.
UnicodeString systemReason(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return u"The system cannot find the path specified";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return u"Access is denied";
    case ENAMETOOLONG: return u"The file name is too long";
    case ENOSPC: return u"There is not enough space on the disk";
    case EDQUOT: return u"The requested file operation failed because the storage quota was exceeded";
    case EFBIG: return u"The file size exceeds the limit allowed and cannot be saved";
    case ENOMEM: return u"Not enough memory resources are available to complete this operation";
    case ELOOP: return u"The name of the file cannot be resolved by the system";
    default: return UnicodeString::fromUtf8(std::strerror(err));
  }
}

// A new file of its own in the folder, under a short name (whatever the length of the target's own
// name) that no other write of this process uses, made by an exclusive create: a file that has
// the name already is passed over and left as it is. Its descriptor, or -1 with errno set.
int createOwnFile(const std::string& folder, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 10000; ++tries) {
    name = folder + "/~xw" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Removes from the folder the package files (~xwPID-N.tmp) that saves of this user's processes
// left when they ended before finishing (killed, say); the files of running processes stay.
void removeEndedTemps(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  const pid_t own = ::getpid();
  while (const dirent* e = ::readdir(d)) {
    unsigned long pid = 0, n = 0;
    int used = 0;
    if (std::sscanf(e->d_name, "~xw%lu-%lu.tmp%n", &pid, &n, &used) != 2 || e->d_name[used] != 0 || pid == 0 ||
        static_cast<pid_t>(pid) == own)
      continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // running, or not ours to ask
    const std::string path = folder + "/" + e->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
  }
  ::closedir(d);
}

// The file a name stands for: a symbolic link followed to the name it points at (a relative one
// from the link's folder), so that the workbook is written beside that file and the link stays.
std::string linkedFile(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= to.size()) return path;
    const std::string next(to.data(), static_cast<std::size_t>(n));
    path = next[0] == '/' ? next : folderOf(path) + "/" + next;
  }
  // A loop of links (or a chain longer than the system follows): no file to write.
  throw PackageFailure{systemReason(ELOOP), true};
}

// One cell to write: from the cells read, or written over them.
struct OutCell {
  int col;
  const WCell* written;        // null: a cell read
  const xlsx::Cell* read;
};

// Rows can be streamed to the file only while no merge spans rows.
bool hasMultiRowMerge(const SheetWrites& w) {
  for (const auto& m : w.merges)
    if (m.row2 > m.row1) return true;
  return false;
}

}  // namespace

WrittenRows WriteAccess::writeSheet(lxw_workbook* wb, FormatCache& formats, const TXLSWorksheet& sheet) {
  static const SheetWrites kNothing;
  const SheetWrites& w = sheet.writes_ ? *sheet.writes_ : kNothing;
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.Name().toUtf8().c_str());
  if (!ws) throw PackageFailure{u"the worksheet \"" + sheet.Name() + u"\" cannot be added (its name is in use or not valid)"};
  lxw_format* plain = formats.get(TXLSCellStyle());
  // The format of each of the sheet's style records, looked up once.
  std::vector<lxw_format*> formatOf(w.styles.size(), nullptr);
  auto format = [&](std::uint32_t style) {
    lxw_format*& f = formatOf[style];
    if (!f) f = formats.get(w.styles[style]);
    return f;
  };

  worksheet_outline_settings(ws, LXW_TRUE, w.rowSumsBelow ? LXW_TRUE : LXW_FALSE, LXW_TRUE, LXW_FALSE);
  for (const auto& [col, px] : w.columnPixels)
    check(worksheet_set_column_pixels(ws, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                                      static_cast<std::uint32_t>(px), nullptr),
          "column width");
  for (const auto& im : w.images) {
    lxw_image_options o{};
    o.x_offset = static_cast<std::int32_t>(im.xOffset);
    o.y_offset = static_cast<std::int32_t>(im.yOffset);
    o.x_scale = im.scale;
    o.y_scale = im.scale;
    o.description = const_cast<char*>(im.name.c_str());
    check(worksheet_insert_image_buffer_opt(ws, static_cast<lxw_row_t>(im.row), static_cast<lxw_col_t>(im.col),
                                            im.png.data(), im.png.size(), &o),
          "picture");
  }

  std::vector<const WLink*> links;
  links.reserve(w.links.size());
  for (const auto& l : w.links) links.push_back(&l);
  std::sort(links.begin(), links.end(), [](const WLink* a, const WLink* b) {
    return a->row != b->row ? a->row < b->row : a->col < b->col;
  });
  std::vector<const WMerge*> merges;
  for (const auto& m : w.merges) merges.push_back(&m);
  std::sort(merges.begin(), merges.end(), [](const WMerge* a, const WMerge* b) { return a->row1 < b->row1; });

  const auto& readRows = sheet.rows_;
  std::size_t ri = 0, li = 0, mi = 0;
  const std::size_t lastWritten = w.rows.size();
  std::vector<OutCell> out;
  std::string scratch;
  // The rows the writer takes: it leaves out a text cell that is empty and has no format.
  WrittenRows used;
  auto use = [&used](std::size_t first, std::size_t last) {
    if (used.size() <= last) used.resize(last + 1);
    for (std::size_t k = first; k <= last; ++k) used[k] = true;
  };
  auto writeText = [&](lxw_row_t r, lxw_col_t col, const std::string& text, lxw_format* f) {
    check(worksheet_write_string(ws, r, col, text.c_str(), f), "text cell");
    if (f || !text.empty()) use(r, r);
  };
  for (std::uint32_t r = 0;; ++r) {
    // The next row that holds anything: read, written, merged or linked.
    while (ri < readRows.size() && readRows[ri].row < r) ++ri;
    std::uint32_t next = UINT32_MAX;
    if (ri < readRows.size()) next = readRows[ri].row;
    for (std::size_t k = r; k < lastWritten && k < next; ++k) {
      const WRow& row = w.rows[k];
      if (!row.cells.empty() || row.level || row.heightPixels >= 0) {
        next = static_cast<std::uint32_t>(k);
        break;
      }
    }
    if (mi < merges.size()) next = std::min(next, static_cast<std::uint32_t>(merges[mi]->row1));
    if (next == UINT32_MAX) break;
    r = next;
    const WRow* row = r < lastWritten ? &w.rows[r] : nullptr;
    if (row && (row->level || row->heightPixels >= 0)) {
      lxw_row_col_options o{};
      o.level = row->level;
      const std::uint32_t px = row->heightPixels >= 0 ? static_cast<std::uint32_t>(row->heightPixels)
                                                      : static_cast<std::uint32_t>(TXLSWorksheet::kDefaultRowPixels);
      check(worksheet_set_row_pixels_opt(ws, r, px, nullptr, &o), "row");
      use(r, r);
    }
    for (; mi < merges.size() && static_cast<std::uint32_t>(merges[mi]->row1) == r; ++mi) {
      const WMerge& m = *merges[mi];
      const WCell* first = w.find(m.col1, m.row1);
      check(worksheet_merge_range(ws, r, static_cast<lxw_col_t>(m.col1), static_cast<lxw_row_t>(m.row2),
                                  static_cast<lxw_col_t>(m.col2), "", first ? format(first->style) : plain),
            "merged cells");
      use(r, static_cast<std::size_t>(m.row2));
    }
    // The row's cells in ascending columns, written cells over read ones.
    out.clear();
    const xlsx::RowSpan* rs = ri < readRows.size() && readRows[ri].row == r ? &readRows[ri] : nullptr;
    std::size_t a = 0, b = 0;
    const std::size_t na = rs ? rs->count : 0, nb = row ? row->cells.size() : 0;
    while (a < na || b < nb) {
      const xlsx::Cell* rc = a < na ? &sheet.cells_[rs->first + a] : nullptr;
      const WCell* wc = b < nb ? &row->cells[b] : nullptr;
      if (rc && (!wc || rc->col() < wc->col)) {
        out.push_back({static_cast<int>(rc->col()), nullptr, rc});
        ++a;
      } else {
        if (rc && rc->col() == wc->col) ++a;
        out.push_back({wc->col, wc, nullptr});
        ++b;
      }
    }
    for (const OutCell& c : out) {
      const auto col = static_cast<lxw_col_t>(c.col);
      while (li < links.size() && (links[li]->row < r || (links[li]->row == r && links[li]->col < c.col))) ++li;
      const WLink* link = li < links.size() && links[li]->row == r && links[li]->col == c.col ? links[li] : nullptr;
      if (c.written) {
        const WCell& wc = *c.written;
        lxw_format* f = wc.style ? format(wc.style) : nullptr;
        if (link) {
          scratch.assign(wc.type == WCell::Text ? w.text(wc.text) : std::string_view(link->text));
          writeLink(ws, r, col, *link, f, plain, scratch);
          use(r, r);
          continue;
        }
        switch (wc.type) {
          case WCell::Text:
            scratch.assign(w.text(wc.text));
            writeText(r, col, scratch, f);
            break;
          case WCell::Number:
            check(worksheet_write_number(ws, r, col, writableNumber(wc.number), f), "number cell");
            use(r, r);
            break;
          case WCell::Boolean:
            check(worksheet_write_boolean(ws, r, col, wc.boolean, f), "boolean cell");
            use(r, r);
            break;
          case WCell::Blank:
            check(worksheet_write_blank(ws, r, col, f ? f : plain), "blank cell");
            use(r, r);
            break;
        }
      } else {
        const xlsx::Cell& rc = *c.read;
        switch (rc.type()) {
          case xctString:
          case xctError:
            scratch = fileText(sheet.strings_->text(rc.text()));
            if (link) {
              writeLink(ws, r, col, *link, nullptr, plain, scratch);
              use(r, r);
            } else {
              writeText(r, col, scratch, nullptr);
            }
            break;
          case xctFloat:
            check(worksheet_write_number(ws, r, col, writableNumber(rc.number()), nullptr), "number cell");
            use(r, r);
            break;
          case xctBoolean:
            check(worksheet_write_boolean(ws, r, col, rc.boolean(), nullptr), "boolean cell");
            use(r, r);
            break;
          default: break;
        }
      }
    }
    // Links on cells that hold nothing get their link text.
    for (; li < links.size() && links[li]->row == r; ++li) {
      if (std::any_of(out.begin(), out.end(), [&](const OutCell& c) { return c.col == links[li]->col; })) continue;
      writeLink(ws, r, links[li]->col, *links[li], nullptr, plain, links[li]->text);
      use(r, r);
    }
  }
  return used;
}

void WriteAccess::writePackage(const TXLSReadWriteII5& xls, const std::string& hostPath, const std::string& scratch) {
  QuietWriter quiet;
  bool streaming = true;  // rows go to the file as they are written; not with a merge over rows
  for (const auto& s : xls.Sheets.list_)
    if (s->writes_ && hasMultiRowMerge(*s->writes_)) streaming = false;
  lxw_workbook_options options{};
  options.constant_memory = streaming ? LXW_TRUE : LXW_FALSE;
  std::string folder = scratch.empty() ? folderOf(hostPath) : scratch;
  options.tmpdir = folder.data();
  std::vector<WrittenRows> rows;
  // Every write and read of the writer's scratch files is checked while it writes.
  ScratchWatch watch(scratch);
  lxw_workbook* wb = workbook_new_opt(hostPath.c_str(), &options);
  if (!wb) throw std::bad_alloc();
  FormatCache formats(wb);
  try {
    if (xls.Sheets.list_.empty()) throw PackageFailure{u"a workbook needs at least one worksheet"};
    for (const auto& s : xls.Sheets.list_) rows.push_back(writeSheet(wb, formats, *s));
  } catch (...) {
    // Freed without writing: the writer would add a sheet of its own to a workbook without one,
    // and with its scratch folder refused it would fail on that sheet.
    lxw_workbook_free(wb);
    if (const int failed = watch.failure()) throw scratchFailure(failed);
    throw;
  }
  errno = 0;
  const lxw_error e = workbook_close(wb);
  // The writer leaves the system's error of its zip file in errno, as it reports it itself.
  const int err = errno;
  if (e != LXW_NO_ERROR && e != LXW_ERROR_CREATING_XLSX_FILE && watch.failure()) throw scratchFailure(watch.failure());
  if (e == LXW_ERROR_CREATING_XLSX_FILE) {
    if (sizeRefused(err)) throw writeFailure(err, UnicodeString());
    throw PackageFailure{systemReason(err), true};
  }
  if (e != LXW_NO_ERROR) {
    // A write of the zip file the disk refused is told by the system's reason; the writer's own
    // words (and their full stop) only where it gave none.
    if (e >= LXW_ERROR_ZIP_FILE_OPERATION && e <= LXW_ERROR_ZIP_CLOSE && err != 0)
      throw writeFailure(err, UnicodeString());
    std::string text = lxw_strerror(e);
    while (!text.empty() && text.back() == '.') text.pop_back();
    throw PackageFailure{UnicodeString::fromUtf8(text)};
  }
  // A scratch file that did not take a write whole gives a part that lost a stretch.
  if (const int failed = watch.failure()) throw scratchFailure(failed);
  std::string error;
  int writeError = 0;
  if (formats.hasCharsets() && !addFontCharsets(hostPath, formats.fonts(), error, &writeError)) {
    if (writeError) throw writeFailure(writeError, UnicodeString());
    throw PackageFailure{UnicodeString::fromUtf8(error)};
  }
  // With every scratch write and read checked, and the writer checking its writes of the zip file,
  // the package is whole once its directory reads to its end. Where the writer's scratch files
  // could not be watched, every part is read again: a part that lost anything, at its end or in
  // its middle, can only be a write the disk did not take whole.
  std::string fault;
  const bool whole = watch.files() > 0 ? packageEnds(hostPath, rows.size(), fault) : packageWhole(hostPath, rows, fault);
  if (!whole) throw PackageFailure{systemReason(ENOSPC), false, false, ENOSPC};
}

}  // namespace xlsx

namespace xlsx {

namespace {

// The allocation unit of a disk: a file of n bytes may take a unit more than n.
constexpr long long kMargin = 64 * 1024;

// Copies the package into a file of its own beside the target: every write is checked, and the
// file is on the disk before it is answered. A folder that takes no file (a read-only disk, full
// or not) is told so before its room is asked.
std::string copyBeside(const std::string& package, const std::string& target, long long size) {
  const std::string folder = folderOf(target);
  const int in = ::open(package.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw PackageFailure{u"the package cannot be read back"};
  std::string temp;
  const int out = createOwnFile(folder, temp);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    if (sizeRefused(err)) throw unwritten(err, folder, size + kMargin, true);
    throw PackageFailure{systemReason(err), true};
  }
  const long long room = freeRoom(folder);
  if (room >= 0 && room < size + kMargin) {
    ::close(out);
    ::close(in);
    std::remove(temp.c_str());
    throw unwritten(ENOSPC, folder, size + kMargin);
  }
  int err = 0;
  long long copied = 0;
  std::vector<char> buf(1u << 20);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) err = errno;
      break;
    }
    err = writeWhole(out, buf.data(), static_cast<std::size_t>(n));
    if (err) break;
    copied += n;
  }
  if (!err) err = winsim::flushDescriptor(out, temp);
  if (::close(out) != 0 && !err) err = errno;
  ::close(in);
  if (!err && copied != size) err = EIO;
  if (err) {
    std::remove(temp.c_str());
    if (sizeRefused(err)) throw unwritten(err, folder, size + kMargin);
    throw PackageFailure{u"the workbook cannot be written: " + systemReason(err)};
  }
  return temp;
}

// The package's file: in a folder, or in memory (a file of no disk, named through the process's
// descriptors), whose size is known before the target's disk is asked for room.
class Package {
 public:
  Package() = default;
  Package(Package&& o) noexcept : path(std::move(o.path)), memory_(std::exchange(o.memory_, -1)) { o.path.clear(); }
  Package& operator=(Package&& o) noexcept {
    std::swap(path, o.path);
    std::swap(memory_, o.memory_);
    return *this;
  }
  ~Package() { drop(); }

  // A new file of its own in the folder; a PackageFailure when none can be made there.
  static Package in(const std::string& folder) {
    Package p;
    const int fd = createOwnFile(folder, p.path);
    if (fd < 0) {
      const int err = errno;
      p.path.clear();
      if (sizeRefused(err)) throw writeFailure(err, UnicodeString());
      throw PackageFailure{systemReason(err), true};
    }
    ::close(fd);
    return p;
  }
  // A file in memory; where the system has none, a file in the folder.
  static Package inMemory(const std::string& folder) {
    Package p;
    p.memory_ = ::memfd_create("workbook", MFD_CLOEXEC);
    if (p.memory_ >= 0) {
      p.path = "/proc/self/fd/" + std::to_string(p.memory_);
      if (::access(p.path.c_str(), R_OK | W_OK) == 0) return p;
    }
    return in(folder);
  }
  bool inMemory() const { return memory_ >= 0; }
  // The file removed (a file in memory closed); nothing is left of it.
  void drop() {
    if (memory_ >= 0) ::close(memory_);
    else if (!path.empty()) std::remove(path.c_str());
    memory_ = -1;
    path.clear();
  }
  // The file is the target's now: not removed with the package.
  void release() {
    if (memory_ < 0) path.clear();
  }

  std::string path;

 private:
  int memory_ = -1;
};

// The package made where the writer's scratch data has room: the temporary folder, else the
// target's own folder, else memory, with the package in memory too, so that the target's disk
// is asked for the workbook's room once its size is known.
Package makePackage(const TXLSReadWriteII5& xls, const std::string& targetFolder) {
  struct Place {
    std::string scratch, package;  // an empty scratch folder: memory; an empty package folder too
  };
  std::vector<Place> places;
  const std::string temporary = temporaryFolder();
  removeEndedTemps(temporary);
  if (isFolder(temporary) && !sameDisk(temporary, targetFolder, true))
    places.push_back({temporary, temporary});
  places.push_back({targetFolder, targetFolder});
  places.push_back({std::string(), std::string()});
  for (std::size_t i = 0;; ++i) {
    Package package;
    try {
      package = places[i].package.empty() ? Package::inMemory(targetFolder) : Package::in(places[i].package);
      WriteAccess::writePackage(xls, package.path, places[i].scratch);
      return package;
    } catch (const PackageFailure& f) {
      package.drop();
      // A place without room, or whose folder takes no file or no write, leaves the package to
      // the next.
      if (!f.unwritten && !f.cannotCreate && !f.refused) throw;
      if (i + 1 < places.size()) continue;
      if (!f.unwritten) throw;
      // Not even the package itself could be written: its size is not known.
      throw unwritten(f.unwritten, targetFolder, -1, true);
    }
  }
}

}  // namespace
}  // namespace xlsx

void TXLSReadWriteII5::Write() {
  if (Filename.IsEmpty()) throw EXLSReadWriteError(u"No workbook file name is set.");
  std::string target;
  xlsx::Package package;
  std::string temp;
  auto removeFiles = [&] {
    if (!temp.empty() && temp != package.path) std::remove(temp.c_str());
    package.drop();
  };
  try {
    // A name that is a symbolic link stays one: the file it points at gets the workbook.
    target = xlsx::linkedFile(winsim::toHostPath(Filename.str()));
    xlsx::refuseReadOnlyTarget(Filename);
    const std::string folder = xlsx::folderOf(target);
    if (!xlsx::isFolder(folder)) throw xlsx::PackageFailure{u"The system cannot find the path specified", true};
    package = xlsx::makePackage(*this, folder);
    struct stat st {};
    if (::stat(package.path.c_str(), &st) != 0) throw xlsx::PackageFailure{u"the package cannot be read back"};
    // Made on the target's disk it is renamed as it is; made on another, or in memory, it is
    // copied beside the target first, so that the target's disk needs only the workbook's room.
    temp = !package.inMemory() && xlsx::sameDisk(xlsx::folderOf(package.path), folder)
               ? package.path
               : xlsx::copyBeside(package.path, target, st.st_size);
    xlsx::refuseReadOnlyTarget(Filename);  // marked while the package was written
    // The package renamed as it is is on the disk before it replaces the target (a copy is
    // flushed as it is made).
    if (temp == package.path) {
      const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
      const int flushError = fd < 0 ? errno : winsim::flushDescriptor(fd, temp);
      if (fd >= 0) ::close(fd);
      if (flushError) throw xlsx::PackageFailure{u"the workbook cannot be written: " + xlsx::systemReason(flushError)};
    }
    winsim::keepOwnerAndMode(target, temp);
    int err = winsim::renameOver(temp, target);
    // One disk mounted in two places: no file moves from one to the other, so it is copied.
    if (err == EXDEV && temp == package.path) {
      temp = xlsx::copyBeside(package.path, target, st.st_size);
      winsim::keepOwnerAndMode(target, temp);
      err = winsim::renameOver(temp, target);
    }
    if (err) throw xlsx::PackageFailure{u"the file cannot be replaced: " + xlsx::systemReason(err), true};
    // And the rename itself on the disk.
    if (const int folderError = winsim::flushFolder(xlsx::folderOf(target))) {
      if (temp == package.path) package.release();
      temp.clear();
      throw xlsx::PackageFailure{u"the workbook was put in place, but its folder could not be flushed to the disk: " +
                                 xlsx::systemReason(folderError)};
    }
    if (temp == package.path) package.release();
    package.drop();
  } catch (const xlsx::PackageFailure& f) {
    removeFiles();
    const UnicodeString text = u"Cannot write the workbook \"" + Filename + u"\": " + f.message + u".";
    // As the component's file stream: a file that cannot be made is a file-creation error.
    if (f.cannotCreate) throw EFCreateError(u"Cannot create file \"" + Filename + u"\". " + f.message + u".");
    // As the component's file stream: a write that the file system does not take whole, for
    // want of room on the disk or for a limit of the user's.
    if (f.unwritten == ENOSPC) throw EWriteError(text);
    if (f.unwritten == EDQUOT || f.unwritten == EFBIG) throw EXLSWriteLimitError(text);
    throw EXLSReadWriteError(text);
  } catch (const std::bad_alloc&) {
    removeFiles();
    throw EXLSReadWriteError(u"Cannot write the workbook \"" + Filename + u"\": out of memory.");
  } catch (...) {
    removeFiles();
    throw;
  }
}

void TXLSReadWriteII5::SaveToStream(TStream* Stream) {
  if (!Stream) throw EXLSReadWriteError(u"Cannot write the workbook: no stream.");
  try {
    // Made where the temporary folder has room for it, else in memory.
    const xlsx::Package package = xlsx::makePackage(*this, xlsx::temporaryFolder());
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(package.path.c_str(), "rb"), &std::fclose);
    if (!f) throw xlsx::PackageFailure{u"the package cannot be read back"};
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0;)
      Stream->WriteBuffer(chunk, static_cast<int>(n));
  } catch (const xlsx::PackageFailure& f) {
    throw EXLSReadWriteError(u"Cannot write the workbook to the stream: " + f.message + u".");
  } catch (const std::bad_alloc&) {
    throw EXLSReadWriteError(u"Cannot write the workbook to the stream: out of memory.");
  }
}
