/*
 * Exercises MxStr, a char string that keeps a string with no memory apart from an empty one that
 * has memory. Comparisons treat the two the same, but equalsOrNull and differsOrNull tell them
 * apart. The assignment, append, trim and cut tests fix which calls leave the old contents
 * untouched. The last test reads text from simulated VCL edit and memo controls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <System.hpp>

#include "common/base/buffers.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, because only its sign is checked.
int sign(int r) { return (r > 0) - (r < 0); }

TEST(ShortString, ComparisonsWithNullAndEmpty) {
  MxStr none, empty, ab, AB;
  empty.assign("x");
  empty.clear();  // empty with memory
  ab.assign("ab");
  AB.assign("AB");
  // A string with no memory compares equal to both "" and null.
  EXPECT_EQ(none.compare(""), 0);
  EXPECT_EQ(none.compare(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(sign(ab.compare("b")), -1);
  // The comparison is case sensitive and puts "ab" before "AB".
  EXPECT_EQ(sign(ab.compare(AB)), -1);
  EXPECT_EQ(ab.compareNoCase(AB), 0);
  EXPECT_EQ(ab.compareNoCase(UnicodeString(u"AB")), 0);
  EXPECT_TRUE(none.equalsOrNull(static_cast<const char*>(nullptr)));
  // Only a string without memory equals null; an emptied one equals "" instead.
  EXPECT_FALSE(empty.equalsOrNull(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(empty.equalsOrNull(""));
  EXPECT_TRUE(none.equalsOrNull(none));
  EXPECT_FALSE(empty.equalsOrNull(none));
  EXPECT_TRUE(empty.differsOrNull(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(ab.equals(ab));
  EXPECT_FALSE(ab.equals(AB));
  EXPECT_STREQ(ab.find("b"), "b");
  EXPECT_EQ(none.find("b"), nullptr);
  // Searching for null finds nothing.
  EXPECT_EQ(ab.find(static_cast<const char*>(nullptr)), nullptr);
}

TEST(ShortString, Assignments) {
  MxStr s;
  const char stored[] = {'a', 'b', 0};
  // The count includes the stored zero, so 3 gives "ab" and 0 gives an empty string.
  EXPECT_STREQ(s.assignCounted(stored, 3).c_str(), "ab");
  EXPECT_STREQ(s.assignCounted(stored, 0).c_str(), "");
  EXPECT_STREQ(s.assignWide(u"żółw").c_str(), "\xBF\xF3\xB3w");
  // When the flag is true, line breaks become <br>.
  EXPECT_STREQ(s.assignUtf8("one\ntwo", true).c_str(), "one<br>two");
  EXPECT_STREQ(s.assignUtf8("\xC5\xBC\n", false).c_str(), "\xBF\n");
  EXPECT_STREQ(s.assignUtf8("bad \xC5", true).c_str(), "\xBF\n");  // not UTF-8: unchanged
  // Doubles are written with six decimals.
  EXPECT_STREQ(s.assignDouble(1.5).c_str(), "1.500000");
  EXPECT_STREQ(s.assignInt(-3).c_str(), "-3");
  EXPECT_STREQ(s.assignLeft("abcdef", 3).c_str(), "abc");
  EXPECT_STREQ(s.assignLeft("xyz", 0).c_str(), "abc");  // nothing taken: unchanged
  EXPECT_STREQ(s.assignLeft("xy", 9).c_str(), "xy");
  EXPECT_STREQ(s.format("%s-%04d", "id", 42).c_str(), "id-0042");
  EXPECT_STREQ(s.assignConcat("a", "b", "c", nullptr).c_str(), "abc");
  EXPECT_STREQ(s.assignConcat("", "", nullptr).c_str(), "abc");  // total 0: unchanged
  MxStr other;
  other.assign("copy");
  EXPECT_STREQ(s.assign(other).c_str(), "copy");
  MxStr none;
  EXPECT_STREQ(s.assign(none).c_str(), "");
  EXPECT_GT(s.capacity(), 0);  // memory kept
  const std::string longer(5000, 'q');
  // format is not limited to a fixed size: a 5000-character result is kept whole.
  EXPECT_EQ(s.format("%s", longer.c_str()).length(), 5000);
}

TEST(ShortString, Appending) {
  MxStr s, other, none;
  other.assign("xy");
  s.appendString(other);
  EXPECT_STREQ(s.c_str(), "xy");
  s.appendString(none);
  s.appendWide(u"ą");
  // The counted bytes are copied as given, embedded zero included, so the length is 2 + 1 + 4 = 7;
  // cutEnd(4) then removes those four bytes.
  s.appendBytes("12\0" "3", 4);
  EXPECT_EQ(s.length(), 7);
  s.cutEnd(4);
  s.appendFormat("%d", 7);
  s.appendConcat("-", "z", nullptr);
  EXPECT_STREQ(s.c_str(), "xy\xB9" "7-z");
  // Appending a string to itself doubles it instead of reading a source that changes during the
  // copy.
  s.appendString(s);
  EXPECT_STREQ(s.c_str(), "xy\xB9" "7-zxy\xB9" "7-z");
}

TEST(ShortString, TrimCutMove) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  // An all-space text trims to empty, and the length always matches the trimmed text.
  for (const Case& c : {Case{"   x  ", "x"}, Case{"    ", ""}, Case{"a b", "a b"}, Case{"", ""}}) {
    MxStr s;
    s.assign(c.text);
    s.trim();
    EXPECT_STREQ(s.c_str(), c.trimmed) << c.text;
    EXPECT_EQ(s.length(), static_cast<int>(std::strlen(c.trimmed)));
  }
  MxStr r;
  r.assign("  a  ");
  r.trimRight();
  EXPECT_STREQ(r.c_str(), "  a");
  MxStr five;
  five.assign("12345");
  // Cutting more than the length leaves an empty string.
  five.cutEnd(10);
  EXPECT_STREQ(five.c_str(), "");
  five.assign("12345");
  five.cutEnd(2);
  EXPECT_STREQ(five.c_str(), "123");
  MxStr from, to;
  from.assign("moved");
  to.assign("old");
  // moveFrom takes the source's memory and leaves the source with capacity 0.
  to.moveFrom(from);
  EXPECT_STREQ(to.c_str(), "moved");
  EXPECT_EQ(from.capacity(), 0);
  MxStr lines, flat;
  lines.assign("a\r\nb\nc");
  // CR and LF are both dropped, whether they come as a pair or alone.
  MxStr::copyWithoutBreaks(lines, flat);
  EXPECT_STREQ(flat.c_str(), "abc");
}

TEST(ShortString, ClearReserve) {
  MxStr none;
  // A negative size reserves nothing. A size of 10 reserves room for 10 characters plus the zero.
  none.clearReserve(-1);
  EXPECT_EQ(none.capacity(), 0);
  none.clearReserve(10);
  EXPECT_GE(none.capacity(), 11);
  MxStr big;
  big.assign(std::string(100, 'x').c_str());
  const int capacity = big.capacity();
  big.clearReserve(10);
  EXPECT_EQ(big.capacity(), capacity);  // kept
  EXPECT_STREQ(big.c_str(), "");
}

}  // namespace

#include <Forms.hpp>
#include <StdCtrls.hpp>
#include <vclsim.h>

namespace {

TEST(ShortString, FromControls) {
  // The simulator is reset before and after, so controls from other tests do not get in.
  vclsim::reset();
  TForm* form = Construct<TForm>(Application);
  auto* edit = new TEdit(form);
  edit->Parent = form;
  edit->Text = u"\u017c\u00f3\u0142w";
  auto* memo = new TMemo(form);
  memo->Parent = form;
  memo->Lines->Add(u"ab");
  memo->Lines->Add(u"\u0105");
  MxStr s;
  EXPECT_STREQ(s.assignControlText(edit).c_str(), "\xBF\xF3\xB3w");
  // Every memo line ends with CR LF, the last one included.
  EXPECT_STREQ(s.assignLinesText(memo).c_str(), "ab\r\n\xB9\r\n");
  // Null controls give an empty string.
  EXPECT_STREQ(s.assignControlText(nullptr).c_str(), "");
  EXPECT_STREQ(s.assignLinesText(nullptr).c_str(), "");
  delete form;
  vclsim::reset();
}

}  // namespace
