/*
 * Streams one XML part into the handler's start, end and text calls, taking bytes from a zip entry
 * or an in-memory text through a Source. Scanner keeps one buffer whose unread bytes are [pos_,
 * end_): fill moves them to the front, reads more, checks the new bytes as UTF-8 and counts the
 * newlines of the bytes it drops. run hands each '<' to markup (tags, comments, processing
 * instructions, CDATA) and everything else to chars. A start tag is parsed first as cut at its
 * first '>', and is scanned again with quotes respected only when an attribute value held a '>'.
 * Open element names are kept on a stack so each end tag must match the innermost one, and every
 * fault throws PackageError naming the part and a line.
 */
#include "xlsx_xml.h"

#include <winsim.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

#include "xlsx_text.h"
#include "xlsx_zip.h"

namespace xlsx {

namespace {

constexpr std::size_t kChunk = 256 * 1024;
// The buffer doubles from kChunk while one token fills it; once it is this large and full, fill
// fails instead of growing.
constexpr std::size_t kMaxToken = 64u << 20;  // longest tag, text or comment taken whole

// Where the bytes come from: a zip entry read in pieces, or a text in memory.
class Source {
 public:
  virtual ~Source() = default;
  // Copies up to cap bytes into buf and returns how many; 0 means the data has ended.
  virtual std::size_t read(char* buf, std::size_t cap) = 0;
};

class EntrySource : public Source {
 public:
  explicit EntrySource(ZipArchive::Entry& e) : e_(e) {}
  std::size_t read(char* buf, std::size_t cap) override { return e_.read(buf, cap); }

 private:
  ZipArchive::Entry& e_;
};

class TextSource : public Source {
 public:
  explicit TextSource(std::string_view s) : s_(s) {}
  // Hands out the view front to back; the viewed text must outlive the source.
  std::size_t read(char* buf, std::size_t cap) override {
    std::size_t n = std::min(cap, s_.size());
    std::memcpy(buf, s_.data(), n);
    s_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view s_;
};

// Every byte from 0x80 up counts as a name byte, so multi-byte UTF-8 names pass without being
// decoded.
constexpr bool nameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80; }
constexpr bool nameChar(unsigned char c) { return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
// Both predicates are computed at compile time, so the hot name loops do one table lookup per
// byte.
struct NameTable {
  bool start[256] = {}, inside[256] = {};
  constexpr NameTable() {
    for (int c = 0; c < 256; ++c) {
      start[c] = nameStart(static_cast<unsigned char>(c));
      inside[c] = nameChar(static_cast<unsigned char>(c));
    }
  }
};
constexpr NameTable kName{};
inline bool isNameStart(unsigned char c) { return kName.start[c]; }
inline bool isNameChar(unsigned char c) { return kName.inside[c]; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }


// The characters that matter inside a tag.
struct StopTable {
  bool v[256] = {};
  // Only quotes, '>' and '<' change what tag() does; every other byte is skipped at once.
  constexpr StopTable() { v['"'] = v['\''] = v['>'] = v['<'] = true; }
  constexpr bool operator[](unsigned char c) const { return v[c]; }
};
constexpr StopTable kTagStop{};

class Scanner {
 public:
  Scanner(Source& src, const std::string& part, XmlHandler& h) : src_(src), part_(part), h_(h) {
    buf_.reset(new char[kChunk]);
    cap_ = kChunk;
  }

  void run() {
    fill();
    // A UTF-8 byte order mark is dropped; it can only be at offset 0, since the first fill starts
    // from an empty buffer.
    if (end_ - pos_ >= 3 && std::memcmp(buf_.get(), "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
    for (;;) {
      if (pos_ == end_ && !fill()) break;
      if (buf_[pos_] == '<') markup();
      else chars();
    }
    // Reached only after the data has run out; open elements or a missing root still fail.
    if (depth_ > 0) fail("ends inside an element");
    if (!sawRoot_) fail("has no element");
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    // line_ holds only the newlines of bytes fill has dropped (or, through failUtf8, those before
    // the bad byte), so the line given may be earlier than the fault.
    throw PackageError{"the part " + part_ + " is not well-formed XML (line " + std::to_string(line_) + ": " + what + ")"};
  }

  // Moves the unread bytes to the front and reads more; false at the end of the data.
  bool fill() {
    if (eof_) return false;
    if (pos_ > 0) {
      // Newlines are counted before the consumed bytes are discarded; afterwards they are gone.
      countLines(0, pos_);
      std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    // Growth happens only when the unread bytes fill the whole buffer, so a single token is larger
    // than it: a 300 KiB text at offset 0 of a full 256 KiB buffer doubles it to 512 KiB.
    if (end_ == cap_) {
      if (cap_ >= kMaxToken) fail("holds a token too long to read");
      std::unique_ptr<char[]> bigger(new char[cap_ * 2]);
      std::memcpy(bigger.get(), buf_.get(), end_);
      buf_ = std::move(bigger);
      cap_ *= 2;
    }
    std::size_t n = src_.read(buf_.get() + end_, cap_ - end_);
    if (n == 0) {
      eof_ = true;
      // A sequence cut off by the end of the data is invalid UTF-8.
      if (utf8Need_ > 0) failUtf8(end_);
    }
    // A UTF-16 byte order mark in the first two bytes means the part is in UTF-16.
    if (!readAny_ && n >= 2 && ((buf_[0] == '\xFE' && buf_[1] == '\xFF') || (buf_[0] == '\xFF' && buf_[1] == '\xFE')))
      fail("is not UTF-8");
    readAny_ = true;
    // Only the newly read bytes are checked, and the sequence state carries over, so each byte is
    // checked once even across reads.
    checkUtf8(end_, end_ + n);
    end_ += n;
    return n > 0;
  }

  // Every byte of the part is checked once, as it is read: UTF-8 sequences in their shortest
  // form, no surrogates, nothing above U+10FFFF, and no U+0000. A sequence may span two reads.
  void checkUtf8(std::size_t from, std::size_t to) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(buf_.get());
    std::size_t i = from;
    while (i < to) {
      if (utf8Need_ == 0) {
        // Eight ASCII bytes, none of them 0, at a time.
        while (i + 8 <= to) {
          std::uint64_t v;
          std::memcpy(&v, b + i, 8);
          const std::uint64_t high = 0x8080808080808080ull, low = 0x0101010101010101ull;
          // The first test catches any byte with its high bit set (not ASCII); the second is the
          // usual word test for a zero byte. Either one leaves this loop for the byte-by-byte
          // path.
          if ((v & high) || ((v - low) & ~v & high)) break;
          i += 8;
        }
        if (i >= to) break;
        const unsigned char c = b[i];
        if (c < 0x80) {
          // U+0000 cannot stand in XML.
          if (c == 0) failUtf8(i);
          ++i;
          continue;
        }
        // Each lead byte starts with the plain continuation range; some leads narrow it for their
        // first continuation byte only.
        utf8Lo_ = 0x80;
        utf8Hi_ = 0xBF;
        // C0 and C1 would only start overlong two-byte forms, so the range starts at C2.
        if (c >= 0xC2 && c <= 0xDF) utf8Need_ = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
          utf8Need_ = 2;
          // After E0 the second byte must be at least A0 or the form is overlong; after ED at most
          // 9F, since ED A0 to ED BF encode the surrogates.
          if (c == 0xE0) utf8Lo_ = 0xA0;        // shortest form
          else if (c == 0xED) utf8Hi_ = 0x9F;   // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
          utf8Need_ = 3;
          // After F0 the second byte must be at least 90 (else overlong); after F4 at most 8F,
          // which keeps the value at or below U+10FFFF.
          if (c == 0xF0) utf8Lo_ = 0x90;
          else if (c == 0xF4) utf8Hi_ = 0x8F;   // up to U+10FFFF
        } else {
          // Stray continuation bytes (80 to BF) and F5 to FF start no valid sequence.
          failUtf8(i);
        }
        ++i;
        continue;
      }
      const unsigned char c = b[i];
      // The range is restored after each continuation byte, since only the first is narrowed.
      if (c < utf8Lo_ || c > utf8Hi_) failUtf8(i);
      utf8Lo_ = 0x80;
      utf8Hi_ = 0xBF;
      --utf8Need_;
      ++i;
    }
  }

  // Called while the buffer starts at the line last counted.
  [[noreturn]] void failUtf8(std::size_t at) {
    countLines(0, at);
    fail("holds bytes that are not UTF-8");
  }

  void countLines(std::size_t from, std::size_t to) {
    // Counts each '\n' in [from, to) with memchr, continuing after each hit.
    for (const char* p = buf_.get() + from; (p = static_cast<const char*>(std::memchr(p, '\n', to - (p - buf_.get())))); ++p)
      ++line_;
  }

  // The offset of needle at or after from (relative to pos_), reading more as needed; npos at
  // the end of the data.
  std::size_t find(std::string_view needle, std::size_t from) {
    for (;;) {
      // Offsets are relative to pos_, and fill moves the unread bytes with pos_, so from stays
      // valid across fills.
      std::string_view have(buf_.get() + pos_, end_ - pos_);
      std::size_t at = have.find(needle, from);
      if (at != std::string_view::npos) return at;
      // A needle split by the end of the buffer must be found next time: with 100 bytes and "-->"
      // absent, the search resumes at offset 98.
      std::size_t keep = have.size() >= needle.size() ? have.size() - needle.size() + 1 : 0;
      if (keep > from) from = keep;
      if (!fill()) return std::string_view::npos;
    }
  }

  void chars() {
    // Short texts (a cell's value) end within a few bytes: look for the '<' and any '&' at once.
    std::size_t lt = std::string_view::npos;
    bool amp = false;
    const char* b = buf_.get() + pos_;
    // Only the first 32 bytes are scanned for '<' and '&' together; longer texts fall back to
    // find.
    const std::size_t have = end_ - pos_, near = have < 32 ? have : 32;
    for (std::size_t i = 0; i < near; ++i) {
      if (b[i] == '<') {
        lt = i;
        break;
      }
      amp |= b[i] == '&';
    }
    if (lt == std::string_view::npos) {
      lt = find("<", 0);
      if (lt == std::string_view::npos) lt = end_ - pos_;
      // After find, '&' was not tracked, so decode is always called; it returns the raw view when
      // there is none.
      amp = true;  // decode looks for itself
    }
    std::string_view raw(buf_.get() + pos_, lt);
    // Outside the root only blanks may stand between markup.
    if (depth_ == 0) {
      for (char c : raw)
        if (!isBlank(c)) fail("has text outside the root element");
    } else if (!raw.empty()) {
      // A text before a comment or CDATA section reaches the handler as a separate piece.
      h_.text(amp ? decode(raw, text_) : raw);
    }
    pos_ += lt;
  }

  // Entity references resolved; raw itself when it holds none.
  std::string_view decode(std::string_view raw, std::string& out) {
    std::size_t amp = raw.find('&');
    if (amp == std::string_view::npos) return raw;
    // Bytes before the first '&' are copied once; the loop then alternates runs of text and
    // references.
    out.assign(raw.data(), amp);
    std::size_t i = amp;
    while (i < raw.size()) {
      if (raw[i] != '&') {
        std::size_t next = raw.find('&', i);
        if (next == std::string_view::npos) next = raw.size();
        out.append(raw.substr(i, next - i));
        i = next;
        continue;
      }
      std::size_t semi = raw.find(';', i);
      // The ';' must come within 12 bytes of the '&': in "&#x10FFFF;" it is 9 bytes on.
      if (semi == std::string_view::npos || semi - i > 12) fail("has a bad entity reference");
      std::string_view ent = raw.substr(i + 1, semi - i - 1);
      if (ent == "amp") out.push_back('&');
      else if (ent == "lt") out.push_back('<');
      else if (ent == "gt") out.push_back('>');
      else if (ent == "quot") out.push_back('"');
      else if (ent == "apos") out.push_back('\'');
      else if (ent.size() >= 2 && ent[0] == '#') {
        unsigned cp = 0;
        bool hex = ent[1] == 'x';
        std::string_view digits = ent.substr(hex ? 2 : 1);
        if (digits.empty()) fail("has a bad character reference");
        for (char c : digits) {
          // Digits are decimal, or hex after a lowercase 'x': "&#x41;" gives 4 * 16 + 1 = 65.
          int d = (c >= '0' && c <= '9') ? c - '0' : hex && (c >= 'a' && c <= 'f') ? c - 'a' + 10 : hex && (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
          if (d < 0) fail("has a bad character reference");
          cp = cp * (hex ? 16 : 10) + static_cast<unsigned>(d);
          // Checking after each digit keeps cp from overflowing on a long run of digits.
          if (cp > 0x10FFFF) fail("has a bad character reference");
        }
        // U+0000 and the surrogates are refused as character references.
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) fail("has a bad character reference");
        winsim::appendUtf8(out, cp);
      } else {
        // With no document type allowed, no other entity can be declared.
        fail("refers to an unknown entity");
      }
      i = semi + 1;
    }
    return out;
  }

  void markup() {
    // pos_ is at '<'; make sure the next bytes are there to tell the kind of markup.
    if (end_ - pos_ < 9) {
      while (end_ - pos_ < 9 && fill()) {
      }
    }
    const char next = end_ - pos_ > 1 ? buf_[pos_ + 1] : '\0';
    if (next == '/') return endTag();
    // Processing instructions, the XML declaration among them, are skipped; the search for "?>"
    // starts at 2 so "<?>" does not close itself.
    if (next == '?') return skipPast("?>", 2);
    if (next == '!') {
      std::string_view head(buf_.get() + pos_, std::min<std::size_t>(end_ - pos_, 9));
      // The search starts at 4, so "<!-->" is not taken as a closed comment.
      if (head.substr(0, 4) == "<!--") return skipPast("-->", 4);
      if (head == "<![CDATA[") return cdata();
      // Any other "<!" is taken as a document type and refused.
      fail("declares a document type");
    }
    startTag();
  }

  void skipPast(std::string_view close, std::size_t from) {
    std::size_t at = find(close, from);
    if (at == std::string_view::npos) fail("ends inside a comment or processing instruction");
    pos_ += at + close.size();
  }

  void cdata() {
    std::size_t at = find("]]>", 9);
    if (at == std::string_view::npos) fail("ends inside a CDATA section");
    if (depth_ == 0) fail("has a CDATA section outside the root element");
    // CDATA content goes to the handler as it stands, with no entity decoding.
    h_.text(std::string_view(buf_.get() + pos_ + 9, at - 9));
    pos_ += at + 3;
  }

  // The tag from pos_ up to the first '>', which ends it unless an attribute value holds one
  // (startTag then takes the quote-aware tag()).
  std::string_view quickTag() {
    for (;;) {
      const char* b = buf_.get() + pos_;
      // The buffer may move on fill, so b is taken again on each pass.
      if (const void* gt = std::memchr(b + 1, '>', end_ - pos_ - 1))
        return std::string_view(b, static_cast<const char*>(gt) - b + 1);
      if (!fill()) fail("ends inside a tag");
    }
  }

  // The tag from pos_ up to its '>' (quotes respected), reading more as needed.
  std::string_view tag() {
    std::size_t i = 1;
    char quote = 0;
    for (;;) {
      const char* b = buf_.get();
      // i is relative to pos_, which fill keeps pointing at the same byte, so the scan resumes
      // where it stopped.
      for (; pos_ + i < end_; ++i) {
        char c = b[pos_ + i];
        if (!kTagStop[static_cast<unsigned char>(c)]) continue;
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          return std::string_view(b + pos_, i + 1);
        } else if (c == '<') {
          // A '<' inside quotes is caught later by parseStartTag.
          fail("has '<' inside a tag");
        }
      }
      if (!fill()) fail("ends inside a tag");
    }
  }

  // Returns the offset just past the name; the tag's final '>' ends every name.
  std::size_t name(std::string_view t, std::size_t i) {
    if (i < t.size() && t[i] == '<') fail("has '<' inside a tag");
    if (i >= t.size() || !isNameStart(static_cast<unsigned char>(t[i]))) fail("has a bad name");
    while (i < t.size() && isNameChar(static_cast<unsigned char>(t[i]))) ++i;
    return i;
  }

  void startTag() {
    if (depth_ == 0 && sawRoot_) fail("has more than one root element");
    // A '>' inside a value makes quickTag cut <c a="x>y"> after "x>"; the value then has no
    // closing quote, parseStartTag returns false having consumed nothing, and tag() rescans the
    // whole tag.
    if (!parseStartTag(quickTag())) parseStartTag(tag());
  }

  // False when the tag was cut at a '>' inside an attribute value.
  // A '<' can stand nowhere in a tag: names, blanks and '=' are checked as they are read, and
  // the scan of each value looks for it.
  bool parseStartTag(std::string_view t) {
    // Every loop below stops at the '>' that ends t, so no index passes its end.
    std::size_t i = name(t, 1);
    std::string_view qname = t.substr(1, i - 1);
    attrs_.clear();
    std::size_t nValues = 0;
    bool selfClosing = false;
    for (;;) {
      std::size_t b = i;
      while (i < t.size() && isBlank(t[i])) ++i;
      if (t[i] == '>') break;
      if (t[i] == '/' && i + 1 < t.size() && t[i + 1] == '>') {
        selfClosing = true;
        break;
      }
      if (t[i] == '<') fail("has '<' inside a tag");
      // Attributes must be parted by at least one blank; b marks where the blanks began.
      if (i == b) fail("has attributes without blanks between them");
      std::size_t ns = i;
      i = name(t, i);
      std::string_view an = t.substr(ns, i - ns);
      while (isBlank(t[i])) ++i;
      if (t[i] == '<') fail("has '<' inside a tag");
      if (t[i] != '=') fail("has an attribute without a value");
      ++i;
      while (isBlank(t[i])) ++i;
      char q = t[i];
      if (q == '<') fail("has '<' inside a tag");
      if (q != '"' && q != '\'') fail("has an attribute value without quotes");
      std::size_t close = i + 1;
      bool amp = false;
      for (; close < t.size() && t[close] != q; ++close) {
        if (t[close] == '<') fail("has '<' inside a tag");
        amp |= t[close] == '&';
      }
      // No closing quote within t: t was cut at a '>' inside this value.
      if (close == t.size()) return false;
      std::string_view raw = t.substr(i + 1, close - i - 1);
      std::string_view v = raw;
      if (amp) {
        // values_ is a deque, so adding a slot at its end does not move the strings that earlier
        // attributes' views point into; the slots are reused by later tags.
        if (nValues >= values_.size()) values_.emplace_back();
        v = decode(raw, values_[nValues]);
        if (v.data() == values_[nValues].data()) ++nValues;
      }
      attrs_.push_back({localName(an), v});
      i = close + 1;
    }
    // The name is pushed and pos_ advanced before the handler runs; the views passed stay valid
    // until the next fill moves the buffer.
    pushName(qname);
    ++depth_;
    sawRoot_ = true;
    pos_ += t.size();
    h_.start(localName(qname), attrs_);
    // A self-closing tag gives the handler start and then end at once.
    if (selfClosing) {
      --depth_;
      popName();
      h_.end(localName(qname));
    }
    return true;
  }

  void endTag() {
    // End tags hold no quotes, so the cut at the first '>' is enough.
    std::string_view t = quickTag();
    std::size_t i = name(t, 2);
    std::string_view qname = t.substr(2, i - 2);
    while (i < t.size() && isBlank(t[i])) ++i;
    if (t[i] != '>') fail("has a bad end tag");
    // The qualified name is compared with the innermost open element, so the prefix must match
    // too.
    if (depth_ == 0 || !isOpenName(qname)) fail("closes an element that is not open: " + std::string(qname));
    --depth_;
    popName();
    pos_ += t.size();
    h_.end(localName(qname));
  }

  Source& src_;
  const std::string& part_;
  XmlHandler& h_;
  std::unique_ptr<char[]> buf_;
  std::size_t cap_ = 0, pos_ = 0, end_ = 0;
  bool eof_ = false, sawRoot_ = false, readAny_ = false;
  long line_ = 1;
  int utf8Need_ = 0;  // continuation bytes still due
  unsigned char utf8Lo_ = 0x80, utf8Hi_ = 0xBF;
  // Names of the open elements: up to eight bytes packed into a number, longer ones in longNames_.
  struct OpenName {
    std::uint64_t packed;
    std::size_t size;
  };
  // Bytes go in from the low end and unused bytes stay zero; the stored size tells apart names
  // that pack alike.
  static std::uint64_t pack(std::string_view name) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < name.size(); ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    return v;
  }
  void pushName(std::string_view name) {
    // "row" packs into one number; "worksheet" (nine bytes) is appended to longNames_.
    if (name.size() <= 8) {
      open_.push_back({pack(name), name.size()});
    } else {
      open_.push_back({0, name.size()});
      longNames_.append(name);
    }
  }
  void popName() {
    // Long names are stacked in longNames_, so popping one cuts its bytes from the end.
    if (open_.back().size > 8) longNames_.resize(longNames_.size() - open_.back().size);
    open_.pop_back();
  }
  bool isOpenName(std::string_view name) const {
    // Called only while depth_ > 0, so open_ has an entry.
    const OpenName& top = open_.back();
    if (top.size != name.size()) return false;
    if (name.size() <= 8) return top.packed == pack(name);
    return std::string_view(longNames_).substr(longNames_.size() - name.size()) == name;
  }
  std::vector<OpenName> open_;
  std::string longNames_;
  std::size_t depth_ = 0;
  std::vector<XmlAttr> attrs_;
  std::deque<std::string> values_;  // decoded attribute values of the current tag (stable)
  // Reused for each decoded text, so the view given to the handler lasts until the next text.
  std::string text_;
};

}  // namespace

void parseXmlPart(const ZipArchive& zip, const std::string& part, XmlHandler& handler) {
  ZipArchive::Entry entry(zip, part);
  EntrySource src(entry);
  // If the scan throws, close is skipped and the entry is released by its destructor.
  Scanner(src, part, handler).run();
  // Drains the rest of the entry and raises on damaged or mismatched data.
  entry.close();
}

void parseXmlText(std::string_view xml, const std::string& part, XmlHandler& handler) {
  TextSource src(xml);
  Scanner(src, part, handler).run();
}

}  // namespace xlsx
