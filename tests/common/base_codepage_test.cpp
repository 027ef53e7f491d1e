#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "common/base/codepage.h"

namespace {

std::string utf8(const std::string& in) {
  std::string s = in;
  utf8_2_w1250(s.data());
  return std::string(s.c_str());
}

// UTF-8 of one Windows-1250 byte, through the platform's own code page.
std::string utf8Of(unsigned char b) {
  char in[2] = {static_cast<char>(b), 0};
  WCHAR w[2];
  MultiByteToWideChar(CP_ACP, 0, in, -1, w, 2);
  char out[8];
  int n = WideCharToMultiByte(CP_UTF8, 0, w, 1, out, sizeof out, nullptr, nullptr);
  return std::string(out, n);
}

TEST(CodePages, Utf8ToW1250Table) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"\xc5\x81\xc3\xb3\x64\xc5\xba", "\xa3\xf3\x64\x9f"},  // Łódź
      {"a\xc2\xa0" "b", "a b"},                              // no-break space
      {"1\xe2\x80\x93" "2", "1-2"},                          // en dash
      {"\xe2\x80\x9dq\xe2\x80\x9d", "\"q\""},
      {"\xc2\xb7\xc2\xb0\xcb\x87\xcb\x99", "\xb7\xb0\xa1\xff"},
      {"\xc4\x8c", "\xff"},          // another Latin Extended-A letter of the range
      {"\xc6\x81z", "\xc6\x81z"},    // C6: only itself consumed
      {"\xe2x", "\xe2x"},            // E2 not followed by 80
      {"\xd0\x96", "\xd0\x96"},      // a lead from C8 to DF is copied
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"\xc3\xa9!", "?!"},           // a pair the table does not name: one byte
      {"\xcb\x80!", "?!"},
      {"\xe2\x80\x94!", "?!"},
      {"ab\xc5", "ab"},              // cut short by the terminator
      {"ab\xe2\x80", "ab"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8(c.in), c.out) << c.in;
  EXPECT_EQ(utf8_2_w1250(nullptr), nullptr);
}

TEST(CodePages, EveryNamedPolishLetterRoundTripsThroughUtf8) {
  const unsigned char letters[] = {0xA5, 0xB9, 0xC6, 0xE6, 0xCA, 0xEA, 0xA3, 0xB3, 0xD1,
                                   0xF1, 0x8C, 0x9C, 0x8F, 0x9F, 0xAF, 0xBF, 0xD3, 0xF3,
                                   0xB7, 0xB0, 0xA1};
  for (unsigned char b : letters) EXPECT_EQ(utf8(utf8Of(b)), std::string(1, static_cast<char>(b))) << int(b);
  for (int b = 1; b < 0x80; ++b) EXPECT_EQ(utf8(std::string(1, static_cast<char>(b))), std::string(1, static_cast<char>(b)));
}

TEST(CodePages, Iso2TablesAreInverseForEveryByte) {
  // Exact both ways for every byte that maps; the bytes the six letters land on in the other
  // code page are the only ones that collide.
  const std::string isoTargets = "\xa5\x8c\x8f\xb9\x9c\x9f", wTargets = "\xa1\xa6\xac\xb1\xb6\xbc";
  for (int b = 0; b < 256; ++b) {
    if (isoTargets.find(static_cast<char>(b)) == std::string::npos) {
      EXPECT_EQ(w1250ToIso2Table[iso2ToW1250Table[b]], b) << b;
    }
    if (wTargets.find(static_cast<char>(b)) == std::string::npos) {
      EXPECT_EQ(iso2ToW1250Table[w1250ToIso2Table[b]], b) << b;
    }
  }
  // The six letters that move, and their neighbours that do not.
  std::string s = "\xa1\xa6\xac\xb1\xb6\xbc\xa9\xbb\xae";
  iso2ToW1250(s.data());
  EXPECT_EQ(s, "\xa5\x8c\x8f\xb9\x9c\x9f\xa9\xbb\xae");
  EXPECT_EQ(w1250ToIso2Table[0xA5], 0xA1);
  EXPECT_EQ(w1250ToIso2Table[0x9F], 0xBC);
  EXPECT_EQ(iso2ToW1250(nullptr), nullptr);
}

TEST(Hashes, FnvStepsAndZeros) {
  EXPECT_EQ(hashString(u""), 0x811C9DC5u);
  EXPECT_EQ(hashString(nullptr), 0x811C9DC5u);
  EXPECT_EQ(hashString(u"a"), 0x00811D69050C5D7Eull);
  EXPECT_EQ(hashStringFrom(hashString(u"a"), u"b"), hashString(u"ab"));
  EXPECT_NE(hashString(u"ab"), hashString(u"ba"));
  EXPECT_EQ(hashDouble(7, 0.0), hashDouble(7, -0.0));
  EXPECT_EQ(hashDouble(7, 0.0), (7ull * 16777619u) ^ 0x58FB2A48B1F65400ull);
  EXPECT_EQ(hashDouble(0, 1.0), 0x3FF0000000000000ull);
  EXPECT_EQ(hashBool(1, true), 16777619ull ^ 0x4D26D3A99A4DA800ull);
  EXPECT_EQ(hashBool(1, false), 16777619ull ^ 0x762F4E5DEC5E9C00ull);
}

}  // namespace
