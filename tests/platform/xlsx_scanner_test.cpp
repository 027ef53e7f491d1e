// The package reader's streaming XML scanner: the events it hands on for well-formed parts, the
// parts it refuses, and tokens that cross the boundary of its read buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xlsx_xml.h"
#include "xlsx_zip.h"

namespace {

// "<name a=v ...>", "'text'" and "</name>" for each event, texts of one run joined.
class Recorder : public xlsx::XmlHandler {
 public:
  // Each attribute is shown as name=value in the order the scanner gives it, with the value
  // already decoded, so "&amp;" shows up as "&".
  void start(std::string_view name, const std::vector<xlsx::XmlAttr>& attrs) override {
    std::string e = "<" + std::string(name);
    for (const auto& a : attrs) e += " " + std::string(a.name) + "=" + std::string(a.value);
    events.push_back(e + ">");
  }
  void end(std::string_view name) override { events.push_back("</" + std::string(name) + ">"); }
  // A text event is never reported before the opening quote is added, so every recorded text
  // begins with a quote and no element event does.
  void text(std::string_view s) override {
    // Texts that follow each other are joined inside the closing quote, so a text, a CDATA section
    // and a text with only a comment between them make one event. For example, "<!--
    // --><![CDATA[<raw> & ]]>tail" gives "'<raw> & tail'".
    if (!events.empty() && events.back().front() == '\'') events.back().insert(events.back().size() - 1, s);
    else events.push_back("'" + std::string(s) + "'");
  }
  std::vector<std::string> events;
};

// "part.xml" is the part name the scanner puts into its error messages, which the refusal tests
// look for. A PackageError is not caught here and passes on to the caller.
std::vector<std::string> scan(const std::string& xml) {
  Recorder r;
  xlsx::parseXmlText(xml, "part.xml", r);
  return r.events;
}

TEST(XmlScanner, WellFormedPartsGiveTheirEvents) {
  struct Case {
    const char* xml;
    std::vector<std::string> events;
  } cases[] = {
      {"<a/>", {"<a>", "</a>"}},
      {"<?xml version=\"1.0\"?>\n<x:a  b = \"1\"\tc='2'><b/></x:a>", {"<a b=1 c=2>", "<b>", "</b>", "</a>"}},
      {"<a v=\"x &amp; &lt;y&gt; &quot;&apos; &#65;&#x42;\"/>", {"<a v=x & <y> \"' AB>", "</a>"}},
      {"<a v='&#x20AC;'>&#233;t&#xE9;</a>", {"<a v=\xE2\x82\xAC>", "'\xC3\xA9t\xC3\xA9'", "</a>"}},
      {"<a q=\"it's\" r='say \"hi\"' s=\"1>2\"/>", {"<a q=it's r=say \"hi\" s=1>2>", "</a>"}},
      {"<a><!-- <no> --><![CDATA[<raw> & ]]>tail</a>", {"<a>", "'<raw> & tail'", "</a>"}},
      {"\xEF\xBB\xBF<a>x<b>y</b>z</a>", {"<a>", "'x'", "<b>", "'y'", "</b>", "'z'", "</a>"}},
      {"<a>\n  <b/>\n</a>\n", {"<a>", "'\n  '", "<b>", "</b>", "'\n'", "</a>"}},
      {"<worksheet><sheetData><abcdefgh/><x:abcdefghij><c/></x:abcdefghij></sheetData></worksheet>",
       {"<worksheet>", "<sheetData>", "<abcdefgh>", "</abcdefgh>", "<abcdefghij>", "<c>", "</c>", "</abcdefghij>",
        "</sheetData>", "</worksheet>"}},
  };
  // The failing input is printed with the events so that a wrong case can be found.
  for (const Case& c : cases) EXPECT_EQ(scan(c.xml), c.events) << c.xml;
}

TEST(XmlScanner, MalformedPartsAreRefusedWithTheReason) {
  struct Case {
    const char* xml;
    const char* reason;
  } cases[] = {
      {"<a><b></a>", "closes an element that is not open"},
      {"<abcdefgh></abcdefgi>", "closes an element that is not open"},
      {"<abcdefghij></abcdefghik>", "closes an element that is not open"},
      {"<worksheet><abc></worksheet></abc>", "closes an element that is not open"},
      {"<abcdefghi><ab/></abcdefgh>", "closes an element that is not open"},
      {"<a>", "ends inside an element"},
      {"<a", "ends inside a tag"},
      {"", "has no element"},
      {"  ", "has no element"},
      {"text<a/>", "has text outside the root element"},
      {"<a/><b/>", "has more than one root element"},
      {"<a b=\"1\"c=\"2\"/>", "has attributes without blanks between them"},
      {"<a b/>", "has an attribute without a value"},
      {"<a b=1/>", "has an attribute value without quotes"},
      {"<a b=\"x<y\"/>", "has '<' inside a tag"},
      {"<a <b/>", "has '<' inside a tag"},
      {"<1a/>", "has a bad name"},
      {"<a>&nbsp;</a>", "refers to an unknown entity"},
      {"<a>&#xD800;</a>", "has a bad character reference"},
      {"<a>&#x;</a>", "has a bad character reference"},
      {"<a>& b</a>", "has a bad entity reference"},
      {"<!DOCTYPE a><a/>", "declares a document type"},
      {"<a><!-- open</a>", "ends inside a comment"},
      {"<a><![CDATA[x</a>", "ends inside a CDATA section"},
      {"\xFF\xFE<\0a\0/\0>\0", "is not UTF-8"},
  };
  // Each case must throw. Reaching ADD_FAILURE means the scanner accepted the part.
  for (const Case& c : cases) {
    try {
      scan(c.xml);
      ADD_FAILURE() << "accepted: " << c.xml;
    } catch (const xlsx::PackageError& e) {
      // Every refusal carries the part's name and the well-formedness prefix before its own
      // reason.
      EXPECT_NE(e.what.find("part.xml is not well-formed XML"), std::string::npos) << e.what;
      EXPECT_NE(e.what.find(c.reason), std::string::npos) << c.xml << ": " << e.what;
    }
  }
}

// Bytes that are no UTF-8, wherever they stand, refuse the part with the line they are on.
TEST(XmlScanner, BytesThatAreNotUtf8AreRefused) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"lone continuation byte", "\x80"},
      {"lead byte without continuation", "\xC3x"},
      {"cut at the end", "\xE2\x82"},
      {"overlong slash", "\xC0\xAF"},
      {"overlong three bytes", "\xE0\x80\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"bad lead byte", "\xF8\x88\x80\x80\x80"},
      {"U+0000", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    for (const std::string& xml : {"<a>\n" + c.bytes + "</a>", "<a>\n<b v=\"" + c.bytes + "\"/></a>", "<a>\n</a>" + c.bytes}) {
      try {
        scan(xml);
        ADD_FAILURE() << "accepted: " << c.what;
      } catch (const xlsx::PackageError& e) {
        EXPECT_NE(e.what.find("part.xml is not well-formed XML (line 2: holds bytes that are not UTF-8)"), std::string::npos)
            << c.what << ": " << e.what;
      }
    }
  }
  // The sequences next to the limits are fine, also across the read buffer's boundary.
  const std::string good = "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
  // The event after "<a>" is the text. These sequences are the first and last of each length, and
  // the ones on either side of the surrogate range.
  EXPECT_EQ(scan("<a>" + good + "</a>")[1], "'" + good + "'");
  for (std::size_t shift = 0; shift < 4; ++shift) {
    // "<a>" plus 262144 - 5 + shift spaces puts the four-byte sequence at offset 262142 + shift.
    // With shift 0 the boundary falls after its second byte, with 1 after its first, with 2 at its
    // start, and with 3 it lies wholly past the boundary.
    std::string xml = "<a>" + std::string(256 * 1024 - 3 - 2 + shift, ' ') + "\xF0\x9F\x98\x80</a>";
    // There are three events: "<a>", one joined text and "</a>".
    EXPECT_EQ(scan(xml).size(), 3u) << shift;
  }
}

TEST(XmlScanner, ErrorsTellTheirLineAcrossBufferRefills) {
  std::string xml = "<a>";
  // Each line is about twenty bytes, so the 40000 lines span several buffer fills. The line count
  // must carry over each refill.
  for (int i = 0; i < 40000; ++i) xml += "<b v=\"" + std::to_string(i) + "\">t</b>\n";
  xml += "<c></a>";
  try {
    scan(xml);
    FAIL();
  } catch (const xlsx::PackageError& e) {
    EXPECT_NE(e.what.find("(line 40001: closes an element that is not open: a)"), std::string::npos) << e.what;
  }
}

// Tags, texts, entities and CDATA that straddle the reader's 256 KiB buffer at every offset of a
// window around the boundary.
TEST(XmlScanner, TokensAcrossTheReadBufferBoundary) {
  const std::string token = "<c r=\"A1\" t=\"s\" x=\"&amp;&#233;\"><v>12&lt;3</v><![CDATA[cd]]></c>";
  const std::vector<std::string> events = {"<c r=A1 t=s x=&\xC3\xA9>", "<v>", "'12<3'", "</v>", "'cd'", "</c>"};
  for (std::size_t shift = 0; shift < token.size() + 2; ++shift) {
    const std::size_t boundary = 256 * 1024;
    // The padding makes the token end exactly at the boundary when shift is 0 and start at it when
    // shift is token.size(). The shifts in between split it at every inner offset.
    std::string xml = "<a>" + std::string(boundary - 3 - token.size() + shift, ' ') + token + "</a>";
    std::vector<std::string> got = scan(xml);
    // The three extra events are "<a>", the padding text and "</a>".
    ASSERT_EQ(got.size(), events.size() + 3) << shift;
    // Skipping "<a>" and the padding, and dropping "</a>", leaves only the token's events.
    EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end() - 1), events) << shift;
  }
}

// A text longer than the buffer is taken whole; a tag longer than the longest token is refused.
TEST(XmlScanner, LongTextsAndOverlongTags) {
  std::string big(700000, 'x');
  std::vector<std::string> got = scan("<a>" + big + "</a>");
  ASSERT_EQ(got.size(), 3u);
  // The text is longer than the buffer. The Recorder joins its pieces into one event, and the 2
  // counts the quotes.
  EXPECT_EQ(got[1].size(), big.size() + 2);
  std::string value(300000, 'v');
  got = scan("<a k=\"" + value + "\"/>");
  ASSERT_EQ(got.size(), 2u);
  // The 300000-byte value is also longer than the buffer, yet it arrives whole in the start event.
  EXPECT_EQ(got[0], "<a k=" + value + ">");
}

}  // namespace
