/*
 * Checks the field, conversion and window helpers against a simulated Windows layer: comma-joined
 * text fields and splitting by index, spreadsheet column letters, dates with two-digit years,
 * number parsing that depends on the locale, formatted message boxes and screen geometry. The
 * window test resets the simulator first and reads what was shown back from its log, so it does
 * not depend on earlier tests.
 */
#include <gtest/gtest.h>

#include <string>

#include <SysUtils.hpp>

#include <Forms.hpp>

#include "extras64/shell_helpers.h"
#include "winsim.h"

namespace {

// An empty text is not appended, so the buffer stays "12, 7". Each take removes the leading number
// and its comma but keeps the space after it. An empty buffer yields the given default of -1.
TEST(ShellFields, AppendTakeAndIndex) {
  AnsiString t;
  appendIntField(t, 12);
  EXPECT_STREQ(t.c_str(), "12");
  appendIntField(t, 7);
  EXPECT_STREQ(t.c_str(), "12, 7");
  appendTextField(t, "");
  EXPECT_STREQ(t.c_str(), "12, 7");
  EXPECT_EQ(takeIntField(t, -1), 12);
  EXPECT_STREQ(t.c_str(), " 7");
  EXPECT_EQ(takeIntField(t, -1), 7);
  EXPECT_STREQ(t.c_str(), "");
  EXPECT_EQ(takeIntField(t, -1), -1);
  appendField(t, "a", ";");
  appendField(t, "b", ";");
  EXPECT_STREQ(t.c_str(), "a; b");
  struct Case {
    const char* text;
    int index;
    const char* field;
  };
  // Index 3 is past the last of three fields and yields an empty field, as does any index into an
  // empty text.
  for (const Case& c : {Case{"a;bb;c", 1, "bb"}, Case{"a;bb;c", 3, ""}, Case{"a;bb;c", 0, "a"}, Case{"a;bb;c", 2, "c"},
                        Case{"", 0, ""}}) {
    AnsiString f;
    EXPECT_STREQ(fieldAt(f, c.text, c.index, ';').c_str(), c.field) << c.index;
  }
  EXPECT_EQ(intFieldAt("1;22;x", 1, ';'), 22);
  // An index past the end gives 0, not an error.
  EXPECT_EQ(intFieldAt("1;22;x", 5, ';'), 0);
  AnsiString styles;
  TFontStyles bold;
  bold << fsBold << fsUnderline;
  appendFontStylesField(styles, bold);
  // fsBold is bit 0 and fsUnderline is bit 2 of the set, so the field holds 1 + 4 = 5.
  EXPECT_STREQ(styles.c_str(), "5");
  EXPECT_TRUE(takeFontStylesField(styles) == bold);
  // Only the lowest four bits map to styles, so 0x1F comes back as 0xF.
  EXPECT_EQ(intOfFontStyles(fontStylesOfInt(0x1F)), 0xF);
}

TEST(ShellFields, SplitFirst) {
  AnsiString first, text("  one , two,three");
  // With a null separator the first field loses its spaces on both sides and the cut is made at
  // the comma; the rest keeps its leading space.
  EXPECT_STREQ(splitFirstField(first, text, nullptr).c_str(), "one");
  EXPECT_STREQ(text.c_str(), " two,three");
  AnsiString t2("a::b");
  splitFirstField(first, t2, "::");
  EXPECT_STREQ(first.c_str(), "a");
  EXPECT_STREQ(t2.c_str(), ":b");  // one character of the separator is skipped
  AnsiString last("only");
  splitFirstField(first, last, nullptr);
  EXPECT_STREQ(first.c_str(), "only");
  EXPECT_STREQ(last.c_str(), "");
  // Splitting an already emptied text gives an empty field.
  splitFirstField(first, last, nullptr);
  EXPECT_STREQ(first.c_str(), "");
  UnicodeString wfirst, wtext(u"ż ,ó");
  wsplitFirstField(wfirst, wtext, nullptr);
  EXPECT_EQ(wfirst, u"ż");
  EXPECT_EQ(wtext, u"ó");
}

TEST(ShellConversions, ColumnLettersAndLabels) {
  struct Case {
    int number;
    const char16_t* letters;
  };
  // Letters count in base 26 with no zero digit: 27 = 26·1 + 1 gives "AA", 702 = 26·26 + 26 gives
  // "ZZ", and 0 gives nothing.
  for (const Case& c : {Case{0, u""}, Case{1, u"A"}, Case{26, u"Z"}, Case{27, u"AA"}, Case{28, u"AB"}, Case{52, u"AZ"},
                        Case{702, u"ZZ"}, Case{703, u"AAA"}}) {
    UnicodeString out;
    EXPECT_EQ(columnLetters(out, c.number), c.letters) << c.number;
  }
  LetterCounter counter;
  std::u16string all;
  for (int i = 0; i < 28; ++i) all += counter.next().str() + u" ";
  // After Z the counter repeats a letter (AA, BB) instead of counting like column letters, so 28
  // calls end at BB.
  EXPECT_EQ(all.substr(all.size() - 12), u"X Y Z AA BB ");
}

TEST(ShellConversions, Dates) {
  bool failed = false;
  // Years 00 to 59 map to 20xx and 60 to 99 map to 19xx, as 591231 and 600101 show.
  EXPECT_EQ(static_cast<double>(dateOfYymmdd("591231", failed)), static_cast<double>(EncodeDate(2059, 12, 31)));
  EXPECT_FALSE(failed);
  EXPECT_EQ(static_cast<double>(dateOfYymmdd("600101", failed)), static_cast<double>(EncodeDate(1960, 1, 1)));
  // A month of 13 or a text that is too short sets the flag instead of throwing.
  dateOfYymmdd("991301", failed);
  EXPECT_TRUE(failed);
  dateOfYymmdd("12", failed);
  EXPECT_TRUE(failed);
  // A valid month with an impossible day throws instead of setting the flag.
  EXPECT_THROW(dateOfYymmdd("230231", failed), EConvertError);
}

TEST(ShellConversions, Numbers) {
  // The decimal separator is a global setting, so it is saved here and restored before the later
  // checks.
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  double v = 9;
  EXPECT_TRUE(textToDouble("1,5", v));
  EXPECT_EQ(v, 1.5);
  // A failed textToDouble keeps the previous value, while a failed pointTextToDouble below sets it
  // to 0.
  EXPECT_FALSE(textToDouble("abc", v));
  EXPECT_EQ(v, 1.5);  // kept
  // The point variants always read a point, whatever separator is set.
  EXPECT_TRUE(pointTextToDouble("2.25", v));
  EXPECT_EQ(v, 2.25);
  EXPECT_FALSE(pointTextToDouble("x", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(wpointTextToDouble(u"3.5", v));
  EXPECT_EQ(v, 3.5);
  EXPECT_EQ(textToDoubleOr(AnsiString("bad"), 4.0), 4.0);
  FormatSettings = saved;
  EXPECT_TRUE(wtextToDouble(u"1.5", v));
  EXPECT_STREQ(ansiOf(UnicodeString(u"żółw")), "\xBF\xF3\xB3w");
  // A null wide pointer gives an empty string.
  EXPECT_STREQ(ansiOfWide(nullptr), "");
  UnicodeString s(u"a-b_c");
  // Both given characters are removed wherever they occur.
  removeTwoWideChars(s, u'-', u'_');
  EXPECT_EQ(s, u"abc");
  UnicodeString f;
  formatText(f, "%d/%s", 3, "x");
  EXPECT_EQ(f, u"3/x");
}

TEST(ShellWindows, BoxesAndGeometry) {
  winsim::reset();
  // With no queued answer the simulated box returns IDOK. The first argument chooses the caption
  // and flags checked from the log below.
  EXPECT_EQ(messageBoxf(0, nullptr, "disk %d", 2), IDOK);
  winsim::pushAnswer("MessageBoxW", {IDOK, {}});
  EXPECT_EQ(messageBoxf(1, nullptr, "sure?"), IDOK);
  // A 900-character text is cut to 499 characters, as the third log entry shows.
  messageBoxf(2, nullptr, "%s", std::string(900, 'x').c_str());
  TForm* owner = Construct<TForm>(nullptr);
  messageBoxf(2, owner, "owned");
  const auto& log = winsim::shownLog();
  ASSERT_EQ(log.size(), 4u);
  // Only a box given an owner form records that form's window handle.
  EXPECT_EQ(log[3].owner, static_cast<HWND>(owner->Handle));
  EXPECT_EQ(log[0].owner, nullptr);
  delete owner;
  EXPECT_EQ(log[0].caption, u"Błąd");
  EXPECT_EQ(log[0].flags, 16);
  EXPECT_EQ(log[0].text, u"disk 2");
  EXPECT_EQ(log[1].caption, u"Uwaga");
  EXPECT_EQ(log[1].flags, 0x21);
  EXPECT_EQ(log[2].caption, u"");
  EXPECT_EQ(log[2].text.size(), 499u);
  winsim::reset();
  // The result is (extent − size) / 2: (500 − 100) / 2 = 200 and (300 − 100) / 2 = 100. An extent
  // of −1 uses the screen width.
  EXPECT_EQ(centredLeft(100, 500), 200);
  EXPECT_EQ(centredTop(100, 300), 100);
  EXPECT_EQ(centredLeft(100, -1), (GetSystemMetrics(SM_CXSCREEN) - 100) / 2);
  TRect r;
  // Inflating (10,10,20,20) by 2 and 3 gives Right 20 + 2 = 22, and the returned value is the new
  // top, 10 − 3 = 7.
  EXPECT_EQ(inflateRectBy(r, TRect(10, 10, 20, 20), 2, 3), 7);
  EXPECT_EQ(r.Right, 22);
  // Key state comes from the simulator, so Shift is pressed and released around the checks.
  winsim::setKeyDown(VK_SHIFT, true);
  EXPECT_TRUE(isShiftDown());
  EXPECT_FALSE(isAltDown());
  winsim::setKeyDown(VK_SHIFT, false);
  EXPECT_FALSE(isShiftDown());
}

}  // namespace
