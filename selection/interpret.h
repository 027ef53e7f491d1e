// A small arithmetic statement language: statements separated by ";", assignments, + - * / % ^,
// signs, parentheses, sqrt sin cos tan ctan (degrees), numbers with "." or "," and comments.
#pragma once
#include <cstdint>
#include <map>

#include <System.hpp>

namespace interpret {

enum TokenType : std::uint8_t {
  Sqrt = 0,
  Sin = 1,
  Cos = 2,
  Tan = 3,
  Ctan = 4,
  Name = 5,
  Number = 6,
  Plus = 7,
  Minus = 8,
  Multiply = 9,
  Divide = 10,
  Power = 11,
  Percent = 12,
  Assign = 13,
  LeftParen = 14,
  RightParen = 15,
  Separator = 16,
  End = 17,
};

enum ErrorCode : std::uint8_t {
  None = 0,
  Syntax = 1,
  UnknownOperator = 2,
  BadFunctionCall = 4,
  MissingParen = 5,
  UndefinedVariable = 6,
  DivisionByZero = 7,
  BadFunctionArgument = 8,
  Unknown = 9,
  BadNumber = 12,
};

struct Token {
  TokenType type = End;
  String text;
  double number = 0;
};

struct Error {
  ErrorCode code = None;
  String text;
  double value = 0;
};

struct Variable {
  double value = 0;
  String name;
};

// Variables by name; names are case-sensitive.
class Variables {
 public:
  void set(const String& name, double value);
  bool get(const String& name, double& value) const;

 private:
  std::map<String, Variable> map_;
};

class Interpreter {
 public:
  // The first two characters of the text open and close a comment; "{}" when it is shorter.
  explicit Interpreter(const String& commentDelimiters = String());

  // Evaluates the text; true when no error was recorded. The last error stays in error().
  bool evaluate(const String& text, double& value);

  const Error& error() const { return error_; }
  Variables& variables() { return variables_; }

  // Longest number text (without reaching this size) and longest name.
  static constexpr int kNumberSize = 200;
  static constexpr int kNameSize = 255;

 private:
  void init(const String& commentDelimiters);
  bool nextToken();
  bool readNumber(Token& token);
  bool readName(Token& token);
  char16_t at(std::size_t i) const { return i < text_.size() ? text_[i] : u'\0'; }
  void pushBack();
  double fail(ErrorCode code, const String& text = String());

  double parseStatements();
  double parseStatement();
  double parseSum();
  double parseProduct();
  double parsePower();
  double parseGroup();
  double parsePrimary();

  Token token_;
  std::u16string text_;
  std::size_t pos_ = 0;
  double angleFactor_ = 1.0;
  char16_t groupSeparator_ = u' ';
  Token pushed_;
  bool hasPushed_ = false;
  Error error_;
  Variables variables_;
  char16_t commentOpen_ = u'{';
  char16_t commentClose_ = u'}';
  int depth_ = 0;
};

}  // namespace interpret

// Evaluates the text with a fresh interpreter; the value is meaningful only when it answers true.
bool evaluateExpression(const String& text, double& value);
