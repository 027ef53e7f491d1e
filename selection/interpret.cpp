/*
 * Evaluates a text of arithmetic statements to one number with a recursive-descent parser that
 * looks one token ahead. evaluate resets the error, position and depth, then parseStatements
 * drives nextToken, which skips blanks and comments and builds tokens through readName and
 * readNumber. The parse methods descend from sum to product, power, group and primary. Each one
 * starts with its first token already in token_ and leaves there the first token it did not use.
 * Errors go through fail, which records them in error_ and returns 0 so the parse can unwind.
 * Assigned variables stay in variables_ across evaluate calls on the same interpreter.
 */
#include "selection/interpret.h"

#include <clocale>
#include <cmath>
#include <locale.h>
#include <new>
#include <stdlib.h>
#include <string>
#include <vector>

namespace interpret {

namespace {

// Numbers convert in the "C" locale without touching the process's locale.
double toDouble(const std::string& s) {
  // Created once on first use and kept for the process; when it cannot be created, the number is
  // read in the current locale instead.
  static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  if (!c) return std::strtod(s.c_str(), nullptr);
  return strtod_l(s.c_str(), nullptr, c);
}

// Character classes of the "C" locale: only ASCII is classified.
bool isSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }
bool isAlpha(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Relies on the function codes being the enumeration's first values, 0 to 4.
bool isFunction(TokenType t) { return t <= Ctan; }

// Only these exact lower-case names are functions; any other name, such as "Sin", reads as a
// variable.
TokenType functionCode(const std::u16string& name) {
  if (name == u"sqrt") return Sqrt;
  if (name == u"sin") return Sin;
  if (name == u"cos") return Cos;
  if (name == u"tan") return Tan;
  if (name == u"ctan") return Ctan;
  return Name;
}

constexpr double kPi = 3.14159265358979323846;
// Parentheses (groups and function arguments) nest at most this deep, so that no text exhausts
// the stack; signs and powers add no level of their own. A deeper text ends the evaluation with
// the error of an exception (Unknown), which no later check overwrites.
constexpr int kMaxDepth = 256;

struct TooDeep {};

// Counts one nesting level for its scope: the constructor refuses the 257th level before
// incrementing, and the destructor undoes the increment also while an exception unwinds.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) {
    if (depth >= kMaxDepth) throw TooDeep{};
    ++depth;
  }
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

void Variables::set(const String& name, double value) {
  Variable& v = map_[name];
  v.name = name;
  v.value = value;
}

bool Variables::get(const String& name, double& value) const {
  auto it = map_.find(name);
  if (it == map_.end()) return false;
  value = it->second.value;
  return true;
}

Interpreter::Interpreter(const String& commentDelimiters) { init(commentDelimiters); }

void Interpreter::init(const String& commentDelimiters) {
  angleFactor_ = 1.0;
  groupSeparator_ = u' ';
  // String indexes from 1, so [1] and [2] are the first two characters; any further characters are
  // ignored.
  if (commentDelimiters.Length() >= 2) {
    commentOpen_ = commentDelimiters[1];
    commentClose_ = commentDelimiters[2];
  } else {
    commentOpen_ = u'{';
    commentClose_ = u'}';
  }
}

// Each call starts from a clean error, position, lookahead and depth, while assigned variables
// stay.
bool Interpreter::evaluate(const String& text, double& value) {
  error_ = Error();
  if (text.IsEmpty()) {
    value = 0;
    return true;
  }
  try {
    // The text ends at a NUL, as a C string would.
    text_ = text.str().substr(0, text.str().find(u'\0'));
    hasPushed_ = false;
    pos_ = 0;
    depth_ = 0;
    value = parseStatements();
  } catch (...) {
    error_ = Error{Unknown, String(), 0};
    value = 0;
  }
  // A fail does not stop the parse, so a value may still be computed afterwards; only this answer
  // tells whether it is usable.
  return error_.code == None;
}

// Replaces any earlier error and returns 0, so callers can return its result as their value.
double Interpreter::fail(ErrorCode code, const String& text) {
  error_ = Error{code, text, 0};
  return 0;
}

// One slot only: a second pushBack before nextToken takes the first one replaces it.
void Interpreter::pushBack() {
  pushed_ = token_;
  hasPushed_ = true;
}

bool Interpreter::nextToken() {
  if (hasPushed_) {
    token_ = pushed_;
    hasPushed_ = false;
    return true;
  }
  for (;;) {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    // A comment may sit between any two tokens; the loop skips blanks and several comments in a
    // row.
    if (pos_ < text_.size() && text_[pos_] == commentOpen_) {
      std::size_t close = text_.find(commentClose_, pos_ + 1);
      if (close == std::u16string::npos) {
        // A comment that is never closed leaves the statement unfinished.
        pos_ = text_.size();
        fail(Syntax);
        return false;
      }
      pos_ = close + 1;
      continue;
    }
    break;
  }
  Token t;
  if (pos_ >= text_.size()) {
    t.type = End;
    token_ = t;
    return true;
  }
  char16_t c = text_[pos_];
  if (isAlpha(c)) {
    if (!readName(t)) return false;
  } else if (isDigit(c) || c == u'.' || c == u',') {
    if (!readNumber(t)) return false;
  } else {
    switch (c) {
      case u'%': t.type = Percent; break;
      case u'(': t.type = LeftParen; break;
      case u')': t.type = RightParen; break;
      case u'*': t.type = Multiply; break;
      case u'+': t.type = Plus; break;
      case u'-': t.type = Minus; break;
      case u'/': t.type = Divide; break;
      case u';': t.type = Separator; break;
      case u'=': t.type = Assign; break;
      case u'^': t.type = Power; break;
      default:
        fail(UnknownOperator, String(std::u16string(1, c)));
        return false;
    }
    ++pos_;
  }
  token_ = t;
  return true;
}

bool Interpreter::readName(Token& t) {
  std::u16string name;
  while (pos_ < text_.size()) {
    char16_t c = text_[pos_];
    // Names may hold digits, '_', ':' and brackets, and a ']' ends the name, so "a[1]b" reads as
    // the name "a[1]" followed by the name "b".
    if (!(isAlpha(c) || isDigit(c) || c == u'_' || c == u':' || c == u'[' || c == u']')) break;
    // Up to kNameSize characters are allowed; one more gives a Syntax error.
    if (static_cast<int>(name.size()) >= kNameSize) {
      fail(Syntax);
      return false;
    }
    name.push_back(c);
    ++pos_;
    if (c == u']') break;
  }
  t.type = functionCode(name);
  t.text = String(name);
  return true;
}

bool Interpreter::readNumber(Token& t) {
  std::string buf;
  auto take = [&](char16_t c) {
    buf.push_back(static_cast<char>(c));
    ++pos_;
    // The check follows the push, so a number keeps at most kNumberSize - 1 characters, exponent
    // included.
    if (static_cast<int>(buf.size()) >= kNumberSize) {
      fail(BadNumber, String(std::u16string(buf.begin(), buf.end())));
      return false;
    }
    return true;
  };
  bool point = false;
  while (pos_ < text_.size()) {
    char16_t c = text_[pos_];
    // Blanks and the group separator inside a number are dropped: "1 000,5" reads as 1000.5, and
    // "2 3" as 23.
    if (isSpace(c) || c == groupSeparator_) {
      ++pos_;
    } else if (isDigit(c)) {
      if (!take(c)) return false;
    } else if (c == u'.' || c == u',') {
      if (point) {
        fail(Syntax);
        return false;
      }
      point = true;
      if (!take(u'.')) return false;
    } else {
      break;
    }
  }
  char16_t c = at(pos_);
  // An 'e' after a number must start an exponent: "2e3" and "2e-3" read on, while "2e" or "2ex"
  // give a Syntax error rather than a name.
  if (c == u'E' || c == u'e') {
    char16_t n = at(pos_ + 1);
    bool sign = n == u'+' || n == u'-';
    if (!(isDigit(n) || (sign && isDigit(at(pos_ + 2))))) {
      fail(Syntax);
      return false;
    }
    if (!take(c)) return false;
    if (sign && !take(n)) return false;
    while (isDigit(at(pos_))) {
      if (!take(at(pos_))) return false;
    }
  }
  t.type = Number;
  t.number = toDouble(buf);
  return true;
}

// Runs the statements separated by ';' and answers the value of the last one: "x=2; x*3" gives 6.
double Interpreter::parseStatements() {
  double v = 0;
  do {
    if (!nextToken()) return 0;
    v = parseStatement();
  } while (token_.type == Separator);
  // Anything but End after the last statement is a Syntax error, unless an earlier error is
  // already recorded.
  if (token_.type == End) return v;
  if (error_.code == None) fail(Syntax);
  return 0;
}

double Interpreter::parseStatement() {
  if (token_.type == End) return 0;
  if (token_.type == Name) {
    Token name = token_;
    if (!nextToken()) return 0;
    // A name followed by '=' is an assignment, and the statement's value is 0. Otherwise the token
    // after the name is pushed back and the name becomes current again, so it reads as a variable.
    if (token_.type == Assign) {
      if (!nextToken()) return 0;
      double v = parseSum();
      variables_.set(name.text, v);
      return 0;
    }
    pushBack();
    token_ = name;
  }
  return parseSum();
}

double Interpreter::parseSum() {
  double v = parseProduct();
  while (token_.type == Plus || token_.type == Minus) {
    TokenType op = token_.type;
    if (!nextToken()) return 0;
    double r = parseProduct();
    v = op == Plus ? v + r : v - r;
  }
  return v;
}

double Interpreter::parseProduct() {
  double v = parsePower();
  // A '%' after the first factor scales it by 0.01 and stands for a multiplication. When no '*'
  // follows, the next token is pushed back and a Multiply takes its place, so "50% 200" gives 100.
  if (token_.type == Percent) {
    v *= 0.01;
    if (!nextToken()) return 0;
    if (token_.type != Multiply) {
      pushBack();
      token_ = Token{Multiply, String(), 0};
    }
  }
  while (token_.type == Multiply || token_.type == Divide) {
    TokenType op = token_.type;
    if (!nextToken()) return 0;
    double r = parsePower();
    if (op == Multiply) {
      // A '%' after a right factor scales it too: "200*50%" gives 100.
      if (token_.type == Percent) {
        r *= 0.01;
        if (!nextToken()) return 0;
      }
      v *= r;
    } else {
      if (r == 0) return fail(DivisionByZero);
      v /= r;
    }
  }
  return v;
}

// Powers take groups or signed primaries as operands and bind tighter than products.
double Interpreter::parsePower() {
  // Right-associative: the operands of a chain are folded from the right.
  double v = parseGroup();
  if (token_.type != Power) return v;
  std::vector<double> operands{v};
  while (token_.type == Power) {
    // A failed read ends the chain with a 0 operand; the error is already recorded.
    if (!nextToken()) {
      operands.push_back(0);
      break;
    }
    operands.push_back(parseGroup());
  }
  double e = operands.back();
  // For "2^3^2" the operands {2, 3, 2} give 3^2 = 9, then 2^9 = 512.
  for (std::size_t i = operands.size() - 1; i-- > 0;) e = std::pow(operands[i], e);
  return e;
}

double Interpreter::parseGroup() {
  if (token_.type != LeftParen) return parsePrimary();
  DepthGuard guard(depth_);
  if (!nextToken()) return 0;
  double v = parseSum();
  if (token_.type != RightParen) return fail(MissingParen);
  if (!nextToken()) return 0;
  return v;
}

double Interpreter::parsePrimary() {
  switch (token_.type) {
    case Minus:
    case Plus: {
      bool negate = token_.type == Minus;
      if (!nextToken()) return 0;
      double v;
      // A sign binds to its primary before any power applies, so "-2^2" is 4, while a sign before
      // a group takes the whole power, so "-(2)^2" is -4. A second sign, as in "--2", is a Syntax
      // error.
      if (isFunction(token_.type) || token_.type == Name || token_.type == Number) {
        v = parsePrimary();  // a number, a name or a function call: no sign follows
      } else if (token_.type == LeftParen) {
        v = parsePower();
      } else {
        return fail(Syntax);
      }
      // A zero stays +0 rather than becoming -0.
      if (negate && v != 0) v = -v;
      return v;
    }
    case Number: {
      double v = token_.number;
      if (!nextToken()) return 0;
      return v;
    }
    case Name: {
      double v = 0;
      if (!variables_.get(token_.text, v)) return fail(UndefinedVariable, token_.text);
      if (!nextToken()) return 0;
      return v;
    }
    default:
      break;
  }
  if (!isFunction(token_.type)) return fail(Syntax);
  Token f = token_;
  if (!nextToken()) return 0;
  // A function name must be followed by '(': "sin 30" is a BadFunctionCall.
  if (token_.type != LeftParen) return fail(BadFunctionCall, f.text);
  DepthGuard guard(depth_);
  if (!nextToken()) return 0;
  double a = parseSum();
  if (token_.type != RightParen) return fail(MissingParen);
  if (!nextToken()) return 0;
  // Arguments are in degrees, so sin(90) gives 1; sqrt takes its argument unscaled.
  double rad = a * angleFactor_ * kPi / 180.0;
  switch (f.type) {
    case Sqrt: return std::sqrt(a);
    case Sin: return std::sin(rad);
    case Cos: return std::cos(rad);
    case Tan: return std::tan(rad);
    default: {
      double t = std::tan(rad);
      // The negated comparison also rejects NaN. A tangent near zero, as for ctan(0) or ctan(180),
      // has no cotangent.
      if (!(std::fabs(t) >= 1e-12)) return fail(BadFunctionArgument, u"ctan");
      return 1.0 / t;
    }
  }
}

}  // namespace interpret

// Each call uses a fresh interpreter with the comment braces "{}" and none of the variables from
// earlier calls.
bool evaluateExpression(const String& text, double& value) {
  interpret::Interpreter interpreter{String()};
  return interpreter.evaluate(text, value);
}
