/*
 * Table-driven checks of the expression interpreter. Each Case pairs a text with either the value
 * it must yield or the error code and error text it must raise. check() runs the case through a
 * fresh Interpreter and again through evaluateExpression, and requires both to agree on success.
 * The tables cover number forms, operators and percent, comments, functions and variables, fixed
 * size limits, the nesting guard, comment delimiters given to the constructor, clearing of errors,
 * and independence from locale settings.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include <SysUtils.hpp>

#include "selection/interpret.h"

namespace {

using namespace interpret;

// ok() and err() below fill the unused half with None, zero or an empty text, so a table entry
// names only what matters.
struct Case {
  std::u16string text;
  bool ok;
  double value;        // when ok
  ErrorCode code;      // when not ok
  std::u16string errorText;
};
Case ok(std::u16string text, double value) { return {std::move(text), true, value, None, {}}; }
Case err(std::u16string text, ErrorCode code, std::u16string errorText = {}) {
  return {std::move(text), false, 0, code, std::move(errorText)};
}

// Turns a case's text into UTF-8 for the failure messages.
std::string u8(const std::u16string& s) { return String(s).toUtf8(); }

// v starts at -12345, so a success that never writes the result fails the value check. On failure
// the error must carry the expected code and text and a zero value. evaluateExpression runs on a
// separate variable, and only its success is compared.
void check(const Case& c) {
  Interpreter in{String()};
  double v = -12345;
  bool ok = in.evaluate(c.text, v);
  EXPECT_EQ(ok, c.ok) << u8(c.text) << " code " << int(in.error().code);
  if (c.ok) {
    EXPECT_NEAR(v, c.value, 1e-12) << u8(c.text);
    EXPECT_EQ(in.error().code, None);
  } else {
    EXPECT_EQ(in.error().code, c.code) << u8(c.text);
    EXPECT_EQ(in.error().text, String(c.errorText)) << u8(c.text);
    EXPECT_EQ(in.error().value, 0);
  }
  double w = 0;
  EXPECT_EQ(evaluateExpression(c.text, w), c.ok) << u8(c.text);
}

// A space between digits is skipped, so "1 000,5" reads as 1000.5. Either '.' or ',' is the
// decimal mark, but a second mark is a syntax error. An empty text, an all-blank text and a lone
// '.' all yield 0, and an exponent needs digits.
TEST(Interpreter, NumbersAndBlanks) {
  const Case cases[] = {
      ok(u"", 0), ok(u"   ", 0), ok(u"1 000,5", 1000.5), ok(u"1.5e3", 1500),
      ok(u"1,5E-1", 0.15), ok(u"2e+2", 200), ok(u"012", 12), ok(u".", 0), ok(u",5", 0.5),
      err(u"1,2,3", Syntax), err(u"2e", Syntax), err(u"2e+", Syntax),
      ok(u"\t7\r\n", 7),
  };
  for (const auto& c : cases) check(c);
}

// Power groups right to left: 2^3^2 is 2^9, which is 512. A sign on a bare number binds tighter
// than the power, so -2^2 is 4, while -(2)^2 is -4. X%Y is X percent of Y (50%200 = 100), and so
// is Y*X% (200*10% = 20). A percent with nothing to apply to, or one after a sum, is a syntax
// error. An unknown character becomes the error text.
TEST(Interpreter, OperatorsAndPrecedence) {
  const Case cases[] = {
      ok(u"2+3*4", 14), ok(u"(2+3)*4", 20), ok(u"2^3^2", 512), ok(u"-2^2", 4),
      ok(u"-(2)^2", -4), ok(u"2*-3", -6), ok(u"+3", 3), ok(u"10-4-3", 3),
      ok(u"12/4/3", 1), err(u"--2", Syntax), err(u"2+", Syntax),
      ok(u"50%200", 100), ok(u"50%*200", 100), ok(u"200*10%", 20),
      err(u"50%", Syntax), err(u"100+10%", Syntax),
      err(u"1/0", DivisionByZero), err(u"(1+2", MissingParen),
      err(u"(2/0", MissingParen), err(u"2)", Syntax),
      ok(u"2 {comment} + 3", 5), ok(u"{a}{b}4", 4),
      err(u"$", UnknownOperator, u"$"), err(u"2 # 3", UnknownOperator, u"#"),
      err(u"2 {never closed", Syntax),
  };
  for (const auto& c : cases) check(c);
}

// Function names are case-sensitive, so SQRT is looked up as a variable. Angles are in degrees
// (sin(90) = 1), and ctan(0) is a bad argument. An assignment yields 0, ';' separates statements,
// and the last statement gives the result. Variable names are case-sensitive and may hold '_', ':'
// and brackets.
TEST(Interpreter, FunctionsAndVariables) {
  const Case cases[] = {
      ok(u"sin(90)", 1), ok(u"cos(0)", 1), ok(u"tan(45)", 1), ok(u"sqrt(16)", 4),
      ok(u"ctan(45)", 1), ok(u"-sqrt(4)", -2), ok(u"sqrt(2*8)+1", 5),
      err(u"sqrt 16", BadFunctionCall, u"sqrt"), err(u"sqrt(16", MissingParen),
      err(u"SQRT(16)", UndefinedVariable, u"SQRT"),
      err(u"ctan(0)", BadFunctionArgument, u"ctan"),
      ok(u"x=5", 0), ok(u"x=5;x+1", 6), ok(u"a=2;a*3", 6), ok(u"a=2;b=a^2;b+a", 6),
      err(u"x", UndefinedVariable, u"x"), err(u"a=1;A", UndefinedVariable, u"A"),
      ok(u"1;", 0), ok(u"1;2", 2), ok(u"a_1:[x]=3;a_1:[x]", 3),
  };
  for (const auto& c : cases) check(c);
  double v = 0;
  EXPECT_TRUE(evaluateExpression(u"sqrt(-1)", v));  // the maths library's answer is used
  EXPECT_TRUE(std::isnan(v));
}

// Number texts are limited to 200 characters: 199 sevens read as about 7.78e198, while 200 are
// refused with the whole text as error text. Names may take up to 255 characters, and 256 is a
// syntax error.
TEST(Interpreter, FixedSizesAreErrorsNeverOverflows) {
  std::u16string digits199(199, u'7'), digits200(200, u'7');
  double v = 0;
  EXPECT_TRUE(evaluateExpression(digits199, v));
  EXPECT_NEAR(v / 7.777777e198, 1, 1e-6);
  check(err(digits200, BadNumber, digits200));
  // The number is 301 characters long, and the error text keeps only the first 200 of them.
  check({u"1" + std::u16string(300, u'0'), false, 0, BadNumber, u"1" + std::u16string(199, u'0')});
  // An exponent that would carry the text past the size.
  check({std::u16string(190, u'1') + u"e" + std::u16string(20, u'0'), false, 0, BadNumber,
         std::u16string(190, u'1') + u"e" + std::u16string(9, u'0')});
  std::u16string name255(255, u'n'), name256(256, u'n');
  check(ok(name255 + u"=2;" + name255 + u"*2", 4));
  check(err(name256 + u"=2", Syntax));
  // Deep nesting is refused instead of exhausting the stack.
  check(ok(std::u16string(100, u'(') + u"1" + std::u16string(100, u')'), 1));
  // These texts nest far beyond the limit; only failure is checked here, not which error is
  // reported.
  Interpreter in{String()};
  EXPECT_FALSE(in.evaluate(std::u16string(100000, u'('), v));
  EXPECT_FALSE(in.evaluate(std::u16string(100000, u'-') + u"1", v));
  // A chain of powers nests nothing: it evaluates however long it is.
  std::u16string powers = u"1";
  for (int i = 0; i < 50000; ++i) powers += u"^1";
  check(ok(powers, 1));
}

// The limit counts parentheses: 256 levels read, with signs or function calls among them too;
// the 257th ends the evaluation with the guard's error, not the missing parenthesis after it.
TEST(Interpreter, NestingLimitCountsParentheses) {
  // Builds levels copies of open, then 1, then as many closing parentheses. Each open may carry a
  // sign or a function name before its parenthesis.
  auto nested = [](int levels, const std::u16string& open) {
    std::u16string t;
    for (int i = 0; i < levels; ++i) t += open;
    return t + u"1" + std::u16string(static_cast<std::size_t>(levels), u')');
  };
  check(ok(nested(256, u"("), 1));
  check(ok(nested(256, u"-("), 1));
  check(ok(nested(255, u"-(") + u"^2", -1));  // the outer sign takes the power: -(1^2)
  check(ok(nested(256, u"sqrt("), 1));
  check(ok(nested(128, u"-(") + u"+" + nested(128, u"("), 2));  // levels side by side do not add up
  // Going past the guard reports Unknown rather than MissingParen, even though every closing
  // parenthesis is present.
  check(err(nested(257, u"("), Unknown));
  check(err(nested(257, u"-("), Unknown));
  check(err(nested(200, u"(") + u"+" + nested(257, u"sqrt("), Unknown));
  check(err(std::u16string(300, u'('), Unknown));
}

// A two-character delimiter text gives the comment's opening and closing characters; a shorter one
// falls back to braces.
TEST(Interpreter, CommentDelimitersFromTheConstructor) {
  Interpreter in{String(u"[]")};
  double v = 0;
  EXPECT_TRUE(in.evaluate(u"2 [note] + 3", v));
  EXPECT_EQ(v, 5);
  Interpreter one{String(u"[")};  // too short: braces
  EXPECT_TRUE(one.evaluate(u"{x}1", v));
  EXPECT_EQ(v, 1);
}

TEST(Interpreter, ErrorIsClearedByTheNextEvaluation) {
  Interpreter in{String()};
  double v = 0;
  EXPECT_FALSE(in.evaluate(u"1/0", v));
  EXPECT_TRUE(in.evaluate(u"1/2", v));
  EXPECT_EQ(in.error().code, None);
  EXPECT_EQ(v, 0.5);
}

// The user's decimal comma and the process's locale neither change how numbers read nor are
// changed by an evaluation.
TEST(Interpreter, DecimalCommaLocaleChangesNothing) {
  // FormatSettings and the C locale are saved here and restored at the end, so later tests see
  // neither change. If C.UTF-8 is unavailable, setlocale returns null and the locale expected
  // afterwards is the one from before.
  TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  std::string before = std::setlocale(LC_ALL, nullptr);
  const char* utf8 = std::setlocale(LC_ALL, "C.UTF-8");
  std::string mine = utf8 ? utf8 : before;
  double v = 0;
  // Under a comma setting, both marks still read as decimal marks: 1.25 + 0.25 = 1.5.
  EXPECT_TRUE(evaluateExpression(u"1.25+0,25", v));
  EXPECT_EQ(v, 1.5);
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), mine);
  std::setlocale(LC_ALL, before.c_str());
  FormatSettings = saved;
}

}  // namespace
