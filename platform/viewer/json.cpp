/*
 * Parses JSON text by recursive descent into Value trees that record the line each value starts
 * on, and offers typed access that throws Error with that line when the type does not fit. Parser
 * keeps one cursor and one line count over borrowed text. value() dispatches on the first
 * character and recurses for members and items. string() checks raw UTF-8 and decodes escapes to
 * UTF-8. Numbers keep their text as written beside the double, so unsignedInt can read whole
 * numbers of up to 64 bits exactly.
 */
#include "json.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace lumora::json {

namespace {
// The deepest nesting value() accepts. The top value is depth 0, so a value at depth 201 fails
// with an Error instead of recursing further.
constexpr int kMaxDepth = 200;
}

class Parser {
 public:
  // Keeps only a reference to the text, so the text must outlive the Parser.
  explicit Parser(const std::string& s) : s_(s) {}

  // Only whitespace may follow the one top value, so a second value or a stray comma fails,
  // reported at the line it is on.
  Value document() {
    Value v = value(0);
    skipSpace();
    if (pos_ != s_.size()) fail("unexpected text after the document");
    return v;
  }

 private:
  const std::string& s_;
  std::size_t pos_ = 0;
  // Only skipSpace advances this, since a raw line break inside a string fails. Each value's line
  // is therefore the line of its first character.
  int line_ = 1;

  [[noreturn]] void fail(const std::string& what) const { throw Error(line_, what); }

  void skipSpace() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        break;
      }
      ++pos_;
    }
  }

  // Matches the word as a prefix only. With trueX, true is taken and the X then fails in the
  // caller, either as trailing text or as a missing separator.
  bool literal(const char* word) {
    std::size_t n = std::char_traits<char>::length(word);
    if (s_.compare(pos_, n, word) != 0) return false;
    pos_ += n;
    return true;
  }

  Value value(int depth) {
    if (depth > kMaxDepth) fail("nesting too deep");
    skipSpace();
    if (pos_ >= s_.size()) fail("unexpected end of file");
    Value v;
    v.line_ = line_;
    char c = s_[pos_];
    if (c == '{') {
      v.type_ = Value::Type::Object;
      ++pos_;
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        return v;
      }
      for (;;) {
        skipSpace();
        // After a comma a member name must follow, so {"a":1,} fails here.
        if (pos_ >= s_.size() || s_[pos_] != '"') fail("expected a member name in quotes");
        std::string key = string();
        // Each key is compared with every earlier member, so a duplicate is refused and members
        // stay unique, in file order.
        for (const auto& m : v.members_)
          if (m.first == key) fail("member \"" + key + "\" appears twice");
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != ':') fail("expected ':' after \"" + key + "\"");
        ++pos_;
        v.members_.emplace_back(std::move(key), value(depth + 1));
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ',') {
          ++pos_;
          continue;
        }
        if (pos_ < s_.size() && s_[pos_] == '}') {
          ++pos_;
          return v;
        }
        fail("expected ',' or '}' in an object");
      }
    }
    if (c == '[') {
      v.type_ = Value::Type::Array;
      ++pos_;
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        return v;
      }
      for (;;) {
        // After a comma value() is called directly, so [1,] fails with unexpected character ']'.
        v.items_.push_back(value(depth + 1));
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ',') {
          ++pos_;
          continue;
        }
        if (pos_ < s_.size() && s_[pos_] == ']') {
          ++pos_;
          return v;
        }
        fail("expected ',' or ']' in an array");
      }
    }
    if (c == '"') {
      v.type_ = Value::Type::String;
      v.text_ = string();
      return v;
    }
    if (literal("true")) {
      v.type_ = Value::Type::Bool;
      v.bool_ = true;
      return v;
    }
    if (literal("false")) {
      v.type_ = Value::Type::Bool;
      return v;
    }
    if (literal("null")) return v;
    // The grammar is an optional minus, then digits, an optional fraction and an optional
    // exponent, and each part needs at least one digit: -, 1. and 1e all fail.
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t start = pos_;
      if (s_[pos_] == '-') ++pos_;
      auto digits = [&] {
        std::size_t d = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        return pos_ > d;
      };
      if (!digits()) fail("malformed number");
      if (pos_ < s_.size() && s_[pos_] == '.') {
        ++pos_;
        if (!digits()) fail("malformed number");
      }
      if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
        if (!digits()) fail("malformed number");
      }
      v.type_ = Value::Type::Number;
      // The text is kept as written for unsignedInt. 1e400 overflows strtod to infinity and fails,
      // while 1e-400 passes as 0.
      v.text_ = s_.substr(start, pos_ - start);
      v.number_ = std::strtod(v.text_.c_str(), nullptr);
      if (!std::isfinite(v.number_)) fail("number out of range");
      return v;
    }
    fail(std::string("unexpected character '") + c + "'");
  }

  // Reads exactly four hex digits in either case, most significant first: 00e9 gives 0xE9.
  unsigned hex4() {
    if (pos_ + 4 > s_.size()) fail("short \\u escape");
    unsigned u = 0;
    for (int i = 0; i < 4; ++i) {
      char h = s_[pos_++];
      u <<= 4;
      if (h >= '0' && h <= '9') u |= h - '0';
      else if (h >= 'a' && h <= 'f') u |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') u |= h - 'A' + 10;
      else fail("malformed \\u escape");
    }
    return u;
  }

  // Writes one code point as one to four bytes. For 0xE9 it writes 0xC3 (0xC0 | 0xE9 >> 6) and
  // then 0xA9 (0x80 | 0x29). Callers never pass a surrogate.
  static void putUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
  std::size_t utf8Sequence(std::size_t at) const {
    // Bytes past the end read as 0, which no range admits, so a sequence cut off by the end of the
    // text yields 0.
    auto byte = [&](std::size_t i) { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0u; };
    unsigned lead = byte(at);
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      n = 3;
      if (lead == 0xE0) lo = 0xA0;  // no overlong forms
      if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      n = 4;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return 0;
    }
    // The second byte's range narrows for some lead bytes. After E0 it starts at A0, so E0 80 80
    // is refused.
    if (byte(at + 1) < lo || byte(at + 1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
      if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return n;
  }

  // Enter with pos_ on the opening quote; it returns with pos_ just past the closing one. Raw
  // bytes of 0x80 and up are copied unchanged once their whole sequence checks out.
  std::string string() {
    ++pos_;  // opening quote
    std::string out;
    for (;;) {
      if (pos_ >= s_.size()) fail("unterminated string");
      char c = s_[pos_++];
      if (c == '"') return out;
      if (c == '\n') fail("line break inside a string");
      if (static_cast<unsigned char>(c) < 0x20) fail("control character inside a string");
      if (static_cast<unsigned char>(c) >= 0x80) {
        std::size_t n = utf8Sequence(pos_ - 1);
        if (!n) fail("a text is not valid UTF-8");
        out.append(s_, pos_ - 1, n);
        // pos_ already stands one past the lead byte, so only the n - 1 continuation bytes remain
        // to skip.
        pos_ += n - 1;
        continue;
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) fail("unterminated string");
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp < 0xDC00) {
            if (pos_ + 2 > s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u') fail("lone surrogate in \\u escape");
            pos_ += 2;
            unsigned lo = hex4();
            if (lo < 0xDC00 || lo >= 0xE000) fail("lone surrogate in \\u escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            fail("lone surrogate in \\u escape");
          }
          putUtf8(out, cp);
          break;
        }
        default: fail(std::string("unknown escape '\\") + e + "'");
      }
    }
  }
};

const char* Value::typeName() const {
  switch (type_) {
    case Type::Null: return "null";
    case Type::Bool: return "a boolean";
    case Type::Number: return "a number";
    case Type::String: return "a text";
    case Type::Array: return "an array";
    case Type::Object: return "an object";
  }
  return "?";
}

namespace {
// Builds messages such as "height must be a number, not a text", carrying the value's line.
[[noreturn]] void wrongType(const Value& v, const char* what, const char* expected) {
  throw Error(v.line(), std::string(what) + " must be " + expected + ", not " + v.typeName());
}
}  // namespace

const std::string& Value::str(const char* what) const {
  if (type_ != Type::String) wrongType(*this, what, "a text");
  return text_;
}

double Value::number(const char* what) const {
  if (type_ != Type::Number) wrongType(*this, what, "a number");
  return number_;
}

bool Value::boolean(const char* what) const {
  if (type_ != Type::Bool) wrongType(*this, what, "true or false");
  return bool_;
}

// Works on the text as written rather than on the double, so values above 2^53 stay exact. The
// digits, without sign or point, are shifted by the exponent, and only zeros may follow the
// shifted point.
std::uint64_t Value::unsignedInt(const char* what) const {
  if (type_ != Type::Number) wrongType(*this, what, "a whole number of 0 or more");
  // JSON writers that keep every number as a double write whole numbers as 2.0 or 1e3: the
  // digits the text denotes, with the decimal point moved by the exponent.
  std::size_t e = text_.find_first_of("eE");
  std::string mantissa = text_.substr(0, e);
  long long exponent = 0;
  if (e != std::string::npos) {
    errno = 0;
    exponent = std::strtoll(text_.c_str() + e + 1, nullptr, 10);
    // Clamped so that adding the exponent to the point cannot overflow. A shift of 100000 already
    // moves any written digit far past 20 places or far below the point.
    if (errno == ERANGE) exponent = exponent < 0 ? -100000 : 100000;
    exponent = std::clamp(exponent, -100000LL, 100000LL);
  }
  std::size_t dot = mantissa.find('.');
  std::string digits = mantissa;
  // point counts the digits before the decimal point. For 1.5e1, digits is 15 and point is 1,
  // which becomes 2 after the exponent is added.
  long long point = static_cast<long long>(mantissa.size());
  if (dot != std::string::npos) {
    digits.erase(dot, 1);
    point = static_cast<long long>(dot);
  }
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) {
    digits.erase(0, 1);
    --point;
  }
  point += exponent;
  std::size_t lead = digits.find_first_not_of('0');
  const bool zero = lead == std::string::npos;
  // The number is whole when it is zero, when the point lies at or past the last digit, or when
  // only zeros follow the point. For 2.50, digits is 250 with point 1 and a 5 after it, so it
  // fails.
  const bool whole = zero || point >= static_cast<long long>(digits.size()) ||
                     (point >= 0 && digits.find_first_not_of('0', static_cast<std::size_t>(point)) == std::string::npos);
  if ((negative && !zero) || !whole)
    throw Error(line_, std::string(what) + " must be a whole number of 0 or more, not " + text_);
  if (zero) return 0;
  // point - lead counts the integer digits from the first nonzero one. More than 20 cannot fit in
  // 64 bits, and 20-digit values above the maximum fail at strtoull instead.
  if (point - static_cast<long long>(lead) > 20) throw Error(line_, std::string(what) + " is too large");
  // Keeps the digits from the first nonzero one up to the point, then pads zeros when the exponent
  // moved the point past them: 1e3 keeps 1, then becomes 1000.
  digits = digits.substr(lead, static_cast<std::size_t>(std::min<long long>(point, static_cast<long long>(digits.size()))) - lead);
  if (point > static_cast<long long>(digits.size() + lead)) digits.append(static_cast<std::size_t>(point) - digits.size() - lead, '0');
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(digits.c_str(), &end, 10);
  if (errno == ERANGE || *end) throw Error(line_, std::string(what) + " is too large");
  return v;
}

const std::vector<Value>& Value::array(const char* what) const {
  if (type_ != Type::Array) wrongType(*this, what, "an array");
  return items_;
}

const std::vector<std::pair<std::string, Value>>& Value::members(const char* what) const {
  if (type_ != Type::Object) wrongType(*this, what, "an object");
  return members_;
}

// A linear search that returns the first match. A non-object has no members, so it returns null.
const Value* Value::find(const std::string& key) const {
  for (const auto& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

Value Value::parse(const std::string& text) { return Parser(text).document(); }

}  // namespace lumora::json
