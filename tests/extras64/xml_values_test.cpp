/*
 * Tests the readers that take typed values from parsed XML trees: attributes by tag id or by name
 * with defaults, element text as numbers or base64, date attributes, and text converted from UTF-8
 * with CR LF line ends. A last test covers the xml::ChildNodes wrapper, which reads and writes
 * typed child elements of an XMLDoc document. The fixture parses a string into a tree whose tag
 * table is kValueTags, and the enum indexes that same table, so an id names an attribute by its
 * position. Each parse replaces the tree, so nodes from an earlier parse must not be kept.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <XMLDoc.hpp>

#include "common/base/xml.h"
#include "extras64/xml_values.h"
#include "shell/xml_object.h"

namespace {

const char* const kValueTags[] = {"item", "count", "id", "when", "bits", "name", "price"};
// Must list the same names in the same order as kValueTags.
enum { vItem, vCount, vId, vWhen, vBits, vName, vPrice };

class XmlValues : public ::testing::Test {
 protected:
  Xml_Tree_Node* parse(const std::string& xml) {
    tree = std::make_unique<Xml_Tree>(kValueTags, static_cast<int>(std::size(kValueTags)));
    EXPECT_TRUE(xmlParseBuffer(tree.get(), xml.data(), static_cast<int>(xml.size())));
    return tree->root();
  }
  std::unique_ptr<Xml_Tree> tree;
};

TEST_F(XmlValues, TypedAttributesWithDefaults) {
  Xml_Tree_Node* n = parse(R"(<item count="42" id="1A2B3C4D5E" price="12.5" bits="1011" other="x">7</item>)");
  ASSERT_NE(n, nullptr);
  struct Case {
    const char* what;
    double got, expected;
  };
  // A missing attribute and an id past the end of the table both give the default. The element
  // text "7" also reads as an int and as a double.
  for (const Case& c : {Case{"count", static_cast<double>(attrIntById(n, vCount, -1)), 42},
                        Case{"missing count", static_cast<double>(attrIntById(n, vWhen, -1)), -1},
                        Case{"not a number", static_cast<double>(attrIntById(n, vBits + 100, -5)), -5},
                        Case{"price", attrDoubleById(n, vPrice, 0), 12.5}, Case{"price by name", attrDouble(n, "price", 0), 12.5},
                        Case{"missing price", attrDouble(n, "none", 3.5), 3.5}, Case{"text int", static_cast<double>(textAsInt(n)), 7},
                        Case{"text double", textAsDouble(n), 7}}) {
    EXPECT_EQ(c.got, c.expected) << c.what;
  }
  // Ten hex digits, so the value needs more than 32 bits. A missing attribute reads as 0.
  EXPECT_EQ(attrHex64ById(n, vId), 0x1A2B3C4D5Eull);
  EXPECT_EQ(attrHex64(n, "id"), 0x1A2B3C4D5Eull);
  EXPECT_EQ(attrHex64(n, "none"), 0u);
  // Counts every attribute on the node, including "other", which is not in the tag table.
  EXPECT_EQ(attributeCount(n), 5);
  EXPECT_STREQ(attributeValueById(n, vCount), "42");
  EXPECT_EQ(attributeValueById(n, vWhen), nullptr);
  // The end pointer is inclusive: the four characters "1011" fill bits[0] to bits[3], one 0 or 1
  // byte each. bitsToText turns the same range back into text.
  std::uint8_t bits[4] = {9, 9, 9, 9};
  attrBitsById(n, vBits, bits, bits + 3);
  EXPECT_EQ(std::string(bits, bits + 4), std::string("\1\0\1\1", 4));
  EXPECT_STREQ(bitsToText(bits, bits + 3), "1011");
  std::uint8_t untouched[2] = {7, 7};
  // With no such attribute the array is left untouched.
  attrBitsById(n, vWhen, untouched, untouched + 1);
  EXPECT_EQ(untouched[0], 7);
  // The comparison is case-sensitive, and null counts as false.
  EXPECT_TRUE(isTrueText("true"));
  EXPECT_FALSE(isTrueText("True"));
  EXPECT_FALSE(isTrueText(nullptr));
}

TEST_F(XmlValues, EmptyAndMissingTexts) {
  Xml_Tree_Node* n = parse("<item/>");
  EXPECT_EQ(textAsInt(n), 0);
  EXPECT_EQ(textAsDouble(n), 0.0);
  EXPECT_EQ(textAsInt(nullptr), 0);
  // A node without text still yields a buffer, of length 0.
  std::unique_ptr<MxBuff> b(textBase64(n));
  EXPECT_EQ(b->length, 0);
}

TEST_F(XmlValues, Base64Text) {
  Xml_Tree_Node* n = parse("<item>Zm9vYmFy</item>");
  std::unique_ptr<MxBuff> b(textBase64(n));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b->data), static_cast<std::size_t>(b->length)), "foobar");
}

// Dates are day numbers with the time as a fraction of a day. For example, 12:30:00 adds 0.5 +
// 30/1440, and 18:00:30.500 adds 0.75 + 30.5/86400. Blanks around the text and between the parts
// are accepted.
TEST_F(XmlValues, Dates) {
  const double day = static_cast<double>(EncodeDate(2023, 7, 15));
  const double today = static_cast<double>(Date());
  struct Case {
    const char* text;
    double expected;
  };
  // A day before the zero day keeps its time as a magnitude: day -1 at 06:00 is -1.25, not -0.75.
  // An hour of 25, an hour with no minutes, trailing text, or a dangling colon or dot makes the
  // whole value today.
  for (const Case& c : {Case{"2023-07-15", day}, Case{"2023-07-15 12:30:00", day + 0.5 + 30.0 / 1440},
                        Case{"2023-07-15 06:00", day + 0.25}, Case{" 2023-07-15  18:00:30.500 ", day + 0.75 + 30.5 / 86400},
                        Case{"1899-12-29 06:00", -1.25}, Case{"2023-07-15 25:00", today}, Case{"2023-07-15 12", today},
                        Case{"2023-07-15 12:30:00 x", today}, Case{"2023-07-15 12:30:", today},
                        Case{"2023-07-15 12:30:00.", today}, Case{"bad", today}}) {
    Xml_Tree_Node* n = parse(std::string("<item when=\"") + c.text + "\"/>");
    TDateTime d;
    attrDateById(d, n, vWhen);
    EXPECT_NEAR(static_cast<double>(d), c.expected, 1e-9) << c.text;
  }
  // With the attribute missing, the result is today as well.
  Xml_Tree_Node* n = parse("<item/>");
  TDateTime d;
  attrDateById(d, n, vWhen);
  EXPECT_EQ(static_cast<double>(d), today);
}

TEST_F(XmlValues, Utf8Attributes) {
  // With encoding 0 the parser leaves attribute bytes as they are, so the conversion from UTF-8
  // happens only in the readers tested here.
  setXmlEncoding(0);  // attribute values are kept as stored
  Xml_Tree_Node* n = parse("<item name=\"\xC5\xBC\xC3\xB3\xC5\x82w\" id=\"\xC4\x85\"/>");
  // The returned copy is allocated for the caller and released with free.
  char* copy = attrNewFromUtf8ById(n, vName);
  EXPECT_STREQ(copy, "\xBF\xF3\xB3w");
  std::free(copy);
  EXPECT_STREQ(attrFromUtf8(n, "id"), "\xB9");
  EXPECT_EQ(attrFromUtf8(n, "none"), nullptr);
  EXPECT_EQ(attrNewById(n, vWhen), nullptr);
  // Bare LF becomes CR LF, and a CR LF already present is not doubled.
  char* crlf = withCrlf("a\r\nb\nc");
  EXPECT_STREQ(crlf, "a\r\nb\r\nc");
  std::free(crlf);
  MxStr s;
  s.assign("kept");
  // A missing attribute leaves the target string as it was.
  assignAttrUtf8Crlf(s, n, vWhen);
  EXPECT_STREQ(s.c_str(), "kept");
  assignFromUtf8Crlf(s, "\xC5\x9B\nx");
  EXPECT_STREQ(s.c_str(), "\x9C\r\nx");
}

TEST(XmlChildValues, GetAndSet) {
  _di_IXMLDocument doc = LoadXMLData(u"<root><n>12</n><u>4000000000</u><b>true</b><big>18446744073709551615</big>"
                                     u"<t>text</t><bad>x1</bad></root>");
  xml::ChildNodes c(doc->DocumentElement);
  struct IntCase {
    const char* name;
    std::int32_t expected;
  };
  // getInt keeps the caller's value for text that is not a number, for a missing child, and for
  // "u", whose 4000000000 does not fit in int32.
  for (const IntCase& k : {IntCase{"n", 12}, IntCase{"bad", -7}, IntCase{"missing", -7}, IntCase{"u", -7}}) {
    std::int32_t v = -7;
    c.getInt(k.name, v);
    EXPECT_EQ(v, k.expected) << k.name;
  }
  std::uint32_t u = 1;
  // The same text fits a uint32, while "bad" again leaves the value alone.
  c.getUInt("u", u);
  EXPECT_EQ(u, 4000000000u);
  c.getUInt("bad", u);
  EXPECT_EQ(u, 4000000000u);
  bool b = false;
  c.getBool("b", b);
  EXPECT_TRUE(b);
  c.getBool("bad", b);
  EXPECT_TRUE(b);
  std::uint64_t big = 0;
  // The largest uint64 value is read without overflow.
  c.getUInt64("big", big);
  EXPECT_EQ(big, 18446744073709551615ull);
  c.getUInt64("bad", big);
  EXPECT_EQ(big, 18446744073709551615ull);
  String t;
  c.getText("t", t);
  EXPECT_EQ(t, u"text");
  EXPECT_TRUE(c.find("t"));
  EXPECT_FALSE(c.find("missing"));
  EXPECT_FALSE(c.find(nullptr));

  // The setters overwrite the existing children, and the getters then read the new values back.
  c.setInt("n", -3);
  c.setUInt("u", 7u);
  c.setBool("b", false);
  c.setUInt64("big", 5);
  c.setText("t", u"new");
  std::int32_t n = 0;
  c.getInt("n", n);
  EXPECT_EQ(n, -3);
  c.getBool("b", b);
  EXPECT_FALSE(b);
  c.getUInt64("big", big);
  EXPECT_EQ(big, 5u);
  c.getText("t", t);
  EXPECT_EQ(t, u"new");
  // A wrapper over an empty node ignores the set, and the get leaves n at -3.
  xml::ChildNodes none{xml::Node()};
  none.setInt("n", 1);
  none.getInt("n", n);
  EXPECT_EQ(n, -3);
}

}  // namespace
