#include <gtest/gtest.h>

#include <XMLDoc.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <random>
#include <sstream>

#include "bigmem.h"
#include "winsim.h"
#include "xml_raw.h"

namespace {

std::string u8(const UnicodeString& s) { return s.toUtf8(); }

std::string saved(const _di_IXMLDocument& doc) {
  TMemoryStream m;
  doc->SaveToStream(&m);
  return std::string(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.GetSize()));
}

TEST(TXMLDocument, BuildsKeepsOrderAndWritesUtf8WithTheDeclaration) {
  _di_IXMLDocument doc = NewXMLDocument();
  doc->Encoding = u"UTF-8";
  _di_IXMLNode root = doc->AddChild(u"Exporter");
  root->Attributes[u"Name"] = u"\u0160koda & <co>";
  root->Attributes[u"Distinct"] = u"false";
  root->Attributes[u"Name"] = u"Report";  // an existing attribute keeps its place
  root->AddChild(u"B")->Text = u"2";
  root->AddChild(u"A")->Text = u"\u00e9";
  root->AddChild(u"First", 0);
  EXPECT_EQ(saved(doc),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<Exporter Name=\"Report\" Distinct=\"false\"><First/><B>2</B><A>\xC3\xA9</A></Exporter>\r\n");
  EXPECT_THROW(doc->AddChild(u"Second"), EXMLDocError);

  doc->Options = doc->Options() << doNodeAutoIndent;
  EXPECT_EQ(saved(doc),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<Exporter Name=\"Report\" Distinct=\"false\">\n  <First />\n  <B>2</B>\n  <A>\xC3\xA9</A>\n</Exporter>\n");
}

TEST(TXMLDocument, ReadsNodesAttributesAndChildValues) {
  _di_IXMLDocument doc = LoadXMLData(
      u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      u"<DataSheet Rows=\"2\" Kind=\"x\"><DataRow Id=\"1\">  text with blanks</DataRow>"
      u"<DataRow Id=\"2\"/><Other><Deep>7</Deep></Other></DataSheet>");
  EXPECT_TRUE(doc->Active);
  EXPECT_EQ(u8(doc->Version), "1.0");
  EXPECT_EQ(u8(doc->Encoding), "UTF-8");
  _di_IXMLNode root = doc->DocumentElement;
  ASSERT_TRUE(root);
  EXPECT_EQ(u8(root->NodeName), "DataSheet");
  EXPECT_EQ(u8(root->Attributes[u"Rows"]), "2");
  EXPECT_TRUE(root->HasAttribute(u"Kind"));
  EXPECT_FALSE(root->HasAttribute(u"None"));
  EXPECT_EQ(u8(root->Attributes[u"None"]), "");
  EXPECT_EQ(root->AttributeNodes()->Count, 2);
  EXPECT_EQ(u8(root->AttributeNodes()->Get(1)->NodeName), "Kind");

  _di_IXMLNodeList rows = root->ChildNodes;
  ASSERT_EQ(rows->Count, 3);
  EXPECT_EQ(u8(rows->First()->Attributes[u"Id"]), "1");
  EXPECT_EQ(u8(rows->Nodes[0]->Text), "  text with blanks");
  EXPECT_EQ(u8(rows->Get(1)->Text), "");
  EXPECT_TRUE(rows->Get(1)->IsTextElement);
  EXPECT_EQ(u8(rows->FindNode(u"Other")->ChildValues[u"Deep"]), "7");
  EXPECT_EQ(rows->FindNode(u"Missing"), nullptr);
  EXPECT_EQ(rows->IndexOf(u"Other"), 2);
  EXPECT_TRUE(rows->Last()->IsSame(rows->FindNode(u"Other")));
  EXPECT_THROW(rows->Get(3), EXMLDocError);
  EXPECT_THROW(static_cast<String>(rows->FindNode(u"Other")->Text), EXMLDocError);  // not one text
  EXPECT_TRUE(rows->Get(1)->ParentNode()->IsSame(root));
  EXPECT_EQ(root->ParentNode(), nullptr);
  EXPECT_EQ(u8(rows->Get(0)->NextSibling()->Attributes[u"Id"]), "2");

  // Child values and auto-created nodes.
  root->ChildValues[u"Count"] = u"-1";
  EXPECT_EQ(u8(root->ChildNodes()->Last()->Text), "-1");
  _di_IXMLNode made = root->ChildNodes()->GetByName(u"Fresh");
  EXPECT_EQ(u8(root->ChildNodes()->Last()->NodeName), "Fresh");
  doc->Options = TXMLDocOptions();
  EXPECT_THROW(root->ChildNodes()->GetByName(u"Absent"), EXMLDocError);
  root->ChildNodes()->Delete(u"Fresh");
  EXPECT_EQ(root->ChildNodes()->FindNode(u"Fresh"), nullptr);
  EXPECT_EQ(doc->DocumentElement()->OwnerDocument(), doc.get());
}

enum Bytes { kUtf8, kUtf16Le, kUtf16Be };

// "loaded", or the message of the parse error, for the text read from a stream in those bytes
// (UTF-16 with its byte-order mark).
std::string loadMessage(const std::u16string& text, Bytes kind) {
  std::string bytes;
  if (kind == kUtf8) {
    bytes = UnicodeString(text).toUtf8();
  } else {
    bytes = kind == kUtf16Le ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : text) {
      const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
      bytes += kind == kUtf16Le ? std::string{low, high} : std::string{high, low};
    }
  }
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  m.Position = 0;
  _di_IXMLDocument doc = NewXMLDocument();
  try {
    doc->LoadFromStream(&m);
    return "loaded";
  } catch (const EDOMParseError& e) {
    return u8(e.Message());
  }
}

TEST(TXMLDocument, ParseErrorsRaiseAndKeepTheContent) {
  _di_IXMLDocument doc = LoadXMLData(u"<Keep><x/></Keep>");
  for (const char16_t* bad : {u"<a><b></a>", u"", u"just text", u"<a attr=\"1></a>", u"<?xml version=\"1.0\"?>",
                              u"<a><b x='1' y='2' x='3'/></a>"}) {
    try {
      doc->LoadFromXML(bad);
      FAIL() << u8(bad);
    } catch (const EDOMParseError& e) {
      EXPECT_NE(u8(e.Message()).find("Line: "), std::string::npos) << u8(e.Message());
    }
    EXPECT_EQ(u8(doc->DocumentElement()->NodeName), "Keep");
    EXPECT_EQ(doc->DocumentElement()->ChildNodes()->Count, 1);
  }
  try {
    doc->LoadFromXML(u"<a>\n<b>\n</a>");
    FAIL();
  } catch (const EDOMParseError& e) {
    EXPECT_NE(u8(e.Message()).find("Line: 3"), std::string::npos) << u8(e.Message());
  }
  // Line and column alike whatever the bytes, letters beyond ASCII before the error.
  const std::u16string bad = u"<a>\n\u017e\u017e<b x='1'>\n\u017e</a>";
  const std::string inUtf8 = loadMessage(bad, kUtf8);
  EXPECT_NE(inUtf8.find("Line: 3\r\nColumn: "), std::string::npos) << inUtf8;
  EXPECT_EQ(loadMessage(bad, kUtf16Le), inUtf8);
  EXPECT_EQ(loadMessage(bad, kUtf16Be), inUtf8);
}

TEST(TXMLDocument, NestingDeeperThan256ElementsIsRefused) {
  auto nested = [](int depth) {
    std::u16string s;
    for (int i = 0; i < depth; ++i) s += u"<a>";
    s += u"text<b/>";
    for (int i = 0; i < depth; ++i) s += u"</a>";
    return UnicodeString(s);
  };
  _di_IXMLDocument doc = LoadXMLData(u"<Keep/>");
  doc->LoadFromXML(nested(255));  // 255 and the innermost b: 256 levels
  EXPECT_EQ(u8(doc->DocumentElement()->NodeName), "a");
  for (int depth : {256, 100000}) {
    doc->LoadFromXML(u"<Keep/>");
    try {
      doc->LoadFromXML(nested(depth));
      FAIL() << depth;
    } catch (const EDOMParseError& e) {
      EXPECT_NE(u8(e.Message()).find("deeper than 256"), std::string::npos) << u8(e.Message());
      EXPECT_NE(u8(e.Message()).find("Column: "), std::string::npos) << u8(e.Message());
    }
    EXPECT_EQ(u8(doc->DocumentElement()->NodeName), "Keep");
  }
}

// Nesting counts elements only: markup in comments, sections, instructions, the document type and
// attribute values adds no level, in UTF-8 and in UTF-16 alike, and the error names the element.
TEST(TXMLDocument, NestingCountsElementsOnly) {
  const struct {
    std::u16string decoy;   // before the innermost element b
    std::size_t firstAt;    // where the first element of the decoy and b starts
  } cases[] = {
      {u"", 0},
      {u"<!-- <a><a><a> ' \" -->", 22},
      {u"<![CDATA[<a><a><a>]]>", 21},
      {u"<?p <a><a> ?>", 13},
      {u"<c x=\"/>\" y='>'>t</c><c z=\">\"/>", 0},
      {u"<!-- > --><d/>", 10},
  };
  for (const auto& [decoy, firstAt] : cases)
    for (bool utf16 : {false, true})
      for (int depth : {255, 256}) {  // the innermost element at 256 levels, or at 257
        std::u16string text = u"<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ENTITY e \"<a><a>\"> <!-- ] > ' --> ]>\n";
        for (int i = 0; i < depth; ++i) text += u"<a>";
        text += decoy + u"<b/>";
        for (int i = 0; i < depth; ++i) text += u"</a>";
        const std::string got = loadMessage(text, utf16 ? kUtf16Le : kUtf8);
        if (depth == 255) {
          // Not too deep; the document type's entities are what refuses it.
          EXPECT_EQ(got.find("deeper"), std::string::npos)
              << UnicodeString(decoy).toUtf8() << " utf16 " << utf16;
          EXPECT_NE(got.find("The document type declares entities"), std::string::npos) << got;
        } else {
          EXPECT_NE(got.find("deeper than 256"), std::string::npos) << got;
          const std::string column = "Line: 3\r\nColumn: " + std::to_string(3 * depth + firstAt + 2);
          EXPECT_NE(got.find(column), std::string::npos) << got << " " << UnicodeString(decoy).toUtf8() << " utf16 " << utf16;
        }
      }
}

// The text in UTF-32 after its byte-order mark.
std::string utf32(const std::u16string& text, bool big) {
  std::string bytes = big ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
  for (char16_t c : text) {
    const char b[4] = {0, 0, static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    bytes += big ? std::string(b, 4) : std::string{b[3], b[2], b[1], b[0]};
  }
  return bytes;
}

TEST(TXMLDocument, EncodingsOfStreamsAndFiles) {
  struct Case {
    std::string bytes;
    const char* encoding;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\xC5\xA0\">\xC5\xA0</r>", "UTF-8"},
      {"\xEF\xBB\xBF<r a=\"\xC5\xA0\">\xC5\xA0</r>", ""},
      {"<?xml version=\"1.0\" encoding=\"windows-1250\"?><r a=\"\x8a\">\x8a</r>", "windows-1250"},
      {std::string("\xFF\xFE<\0r\0 \0a\0=\0\"\0\x60\x01\"\0>\0\x60\x01<\0/\0r\0>\0", 30), ""},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"\x8a\">\x8a</r>", "windows-1252"},
      {utf32(u"<r a=\"\u0160\">\u0160</r>", true), ""},
      {utf32(u"<r a=\"\u0160\">\u0160</r>", false), ""},
  };
  for (const auto& c : cases) {
    TMemoryStream m;
    m.WriteBuffer(c.bytes.data(), static_cast<int>(c.bytes.size()));
    m.Position = 0;
    _di_IXMLDocument doc = NewXMLDocument();
    doc->LoadFromStream(&m);
    EXPECT_EQ(doc->DocumentElement()->Text().str(), u"\u0160") << c.encoding;
    EXPECT_EQ(doc->DocumentElement()->Attributes[u"a"]().str(), u"\u0160") << c.encoding;
    EXPECT_EQ(u8(doc->Encoding), c.encoding);
  }
  // A document saved in its declared encoding reads back the same.
  auto dir = std::filesystem::temp_directory_path() / ("rtl_xml_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  String file(winsim::toWindowsPath((dir / "d.xml").string()));
  for (const char16_t* enc : {u"UTF-8", u"UTF-16", u"windows-1250"}) {
    _di_IXMLDocument doc = NewXMLDocument();
    doc->Encoding = enc;
    doc->AddChild(u"r")->Text = u"\u0160\u0105";
    doc->SaveToFile(file);
    _di_IXMLDocument back = LoadXMLDocument(file);
    EXPECT_EQ(back->DocumentElement()->Text().str(), u"\u0160\u0105") << u8(enc);
    EXPECT_EQ(back->Encoding(), String(enc));
    EXPECT_NE(u8(back->XML).find(std::string("encoding=\"") + u8(enc) + "\""), std::string::npos);
  }
  EXPECT_THROW(LoadXMLDocument(String(winsim::toWindowsPath((dir / "none.xml").string()))), EFOpenError);
  std::filesystem::remove_all(dir);
}

// A document type that declares entities (a bomb among them) or names an outside definition is
// refused, as its entities would be left as they stand; a bare one is read.
TEST(TXMLDocument, DocumentTypesThatDeclareAnythingAreRefused) {
  std::u16string bomb = u"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e0 'lol'>";
  for (int i = 1; i < 10; ++i) {
    bomb += u"<!ENTITY e" + std::u16string(1, char16_t(u'0' + i)) + u" '";
    for (int k = 0; k < 10; ++k) bomb += u"&e" + std::u16string(1, char16_t(u'0' + i - 1)) + u";";
    bomb += u"'>";
  }
  bomb += u"]>\n<r>&e9;</r>";
  for (const std::u16string& bad :
       {std::u16string(u"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY w \"Wall w\">]>\n<r>&w;</r>"), bomb,
        std::u16string(
            u"<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r>&w;</r>"),
        std::u16string(u"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ATTLIST r a CDATA \"1\">]><r/>")}) {
    const std::string got = loadMessage(bad, kUtf8);
    EXPECT_NE(got.find("The document type declares entities or names a definition outside the document"),
              std::string::npos)
        << got;
    EXPECT_EQ(loadMessage(bad, kUtf16Le), got);
  }
  EXPECT_NE(loadMessage(u"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY w \"Wall w\">]><r/>", kUtf8)
                .find("Line: 2\r\n"),
            std::string::npos);
  _di_IXMLDocument doc = LoadXMLData(u"<!DOCTYPE r ><r>x</r>");
  EXPECT_EQ(doc->DocumentElement()->Text().str(), u"x");
  EXPECT_EQ(doc->ChildNodes()->Count, 1);
}

// What XML does not allow and pugixml would read is refused with the line and the reference or
// the character, in a text or an attribute: a reference to an entity nobody declared, a character
// reference that is not one or names a character XML does not allow (a control character, which
// the document's own writer writes so, is taken), a literal such character.
// The five entities of XML, allowed character references, and '&' in CDATA, comments and
// processing instructions or escaped as "&amp;" are read.
TEST(TXMLDocument, ReferencesAndCharactersThatXmlDoesNotAllowAreRefused) {
  const struct {
    const char16_t* xml;
    const char* refused;  // the message's start, or nullptr: read, with this text
    const char16_t* text;
  } cases[] = {
      {u"<r>Wall &w;</r>", "Reference to the undeclared entity 'w'\r\nLine: 1\r\n", nullptr},
      {u"<r>\n<e a=\"&nbsp;\"/></r>", "Reference to the undeclared entity 'nbsp'\r\nLine: 2\r\nColumn: 7", nullptr},
      {u"<r>a&#0;b</r>", "Reference to a character that XML does not allow '&#0;'\r\nLine: 1\r\nColumn: 5", nullptr},
      {u"<r>\n\n<e a=\"Report&#x0;2026\"/></r>",
       "Reference to a character that XML does not allow '&#x0;'\r\nLine: 3\r\nColumn: 13", nullptr},
      {u"<r>&#xD800;</r>", "Reference to a character that XML does not allow '&#xD800;'", nullptr},
      {u"<r>&#x110000;</r>", "Reference to a character that XML does not allow '&#x110000;'", nullptr},
      {u"<r>&#xFFFE;</r>", "Reference to a character that XML does not allow '&#xFFFE;'", nullptr},
      {u"<r>&#99999999999999999999;</r>", "Reference to a character that XML does not allow '&#9999999", nullptr},
      {u"<r>&#xZZ;</r>", "Malformed character reference '&#xZZ;'\r\nLine: 1\r\nColumn: 4", nullptr},
      {u"<r a=\"&#;\"/>", "Malformed character reference '&#;'", nullptr},
      {u"<r>&#12 b</r>", "Malformed character reference '&#12'", nullptr},
      {u"<r>&#X41;</r>", "Malformed character reference '&#X41;'", nullptr},
      {u"<r>a\x01" u"b</r>", "The text holds a character that XML does not allow (U+0001)\r\nLine: 1\r\nColumn: 5", nullptr},
      {u"<r a=\"\x1F\"/>", "The text holds a character that XML does not allow (U+001F)", nullptr},
      {u"<r>\n\uFFFF</r>", "The text holds a character that XML does not allow (U+FFFF)\r\nLine: 2\r\nColumn: 1", nullptr},
      {u"<r><!-- \x02 --></r>", "The text holds a character that XML does not allow (U+0002)", nullptr},
      {u"<r>&amp;w; &lt;&gt;&quot;&apos;&#65;&#x42;</r>", nullptr, u"&w; <>\"'AB"},
      {u"<r>&#9;&#x10FFFF;&#xE000;&#xfffd;&#55295;</r>", nullptr, u"\t\U0010FFFF\uE000\uFFFD\uD7FF"},
      // A control character as the document's own writer writes it.
      {u"<r a=\"&#01;\">&#x1F;</r>", nullptr, u"\x1F"},
      {u"<r><![CDATA[&w;&#0;&#xZZ;]]><!-- &w; &#0; --><?p &w; &#0;?></r>", nullptr, u"&w;&#0;&#xZZ;"},
      {u"<r>\ta\r\n\u00EF\u00BF\uFFFD &#38;#0;</r>", nullptr, u"\ta\n\u00EF\u00BF\uFFFD &#0;"},
      {u"<r>a & b</r>", nullptr, u"a & b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c.xml));
    if (c.refused) {
      for (Bytes kind : {kUtf8, kUtf16Le, kUtf16Be})
        EXPECT_EQ(loadMessage(c.xml, kind).rfind(c.refused, 0), 0u) << loadMessage(c.xml, kind);
    } else {
      for (Bytes kind : {kUtf8, kUtf16Le}) EXPECT_EQ(loadMessage(c.xml, kind), "loaded");
      _di_IXMLDocument doc = LoadXMLData(c.xml);
      EXPECT_EQ(doc->DocumentElement()->Text().str(), c.text);
    }
  }
  const std::u16string longName = u"<r>&" + std::u16string(200000, u'x') + u";</r>";
  EXPECT_LT(loadMessage(longName, kUtf8).size(), 120u) << "a short start of a long name";
  const std::u16string longReference = u"<r>&#" + std::u16string(200000, u'1') + u";</r>";
  EXPECT_LT(loadMessage(longReference, kUtf8).size(), 120u) << "a short start of a long reference";
}

// A document's top level read from each of those bytes: refused with the message and its place,
// or loaded where no message is given.
struct TopLevelCase {
  const char16_t* xml;
  const char* refused;  // the message's start, or nullptr: read
  const char* where;
};

template <std::size_t N>
void expectTopLevel(const TopLevelCase (&cases)[N], std::initializer_list<Bytes> kinds) {
  for (const TopLevelCase& c : cases) {
    SCOPED_TRACE(u8(c.xml));
    for (Bytes kind : kinds)
      EXPECT_EQ(loadMessage(c.xml, kind), c.refused ? std::string(c.refused) + c.where : std::string("loaded")) << kind;
  }
}

// A document holds one element: a second one, text or a CDATA section beside it (before it or
// after it, of one character or more) is refused with its line, as the platform's parser refuses
// it, in UTF-8 and UTF-16 alike. Blanks, comments and instructions beside it are read.
TEST(TXMLDocument, OnlyOneElementAndNoTextAtTheTopLevel) {
  constexpr const char* kTwo = "Only one top level element is allowed in an XML document\r\n";
  constexpr const char* kText = "Text is not allowed outside the document element\r\n";
  const TopLevelCase cases[] = {
      {u"<r/><r/>", kTwo, "Line: 1\r\nColumn: 5"},
      {u"<?xml version=\"1.0\"?>\n<r>a</r>\n<r>b</r>\n", kTwo, "Line: 3\r\nColumn: 1"},
      {u"<r/><!-- c --><s x='1'/>", kTwo, "Line: 1\r\nColumn: 15"},
      {u"<r/>xy", kText, "Line: 1\r\nColumn: 5"},
      {u"<r>a</r>\n  y\n", kText, "Line: 2\r\nColumn: 3"},
      {u"<r>a</r>y", kText, "Line: 1\r\nColumn: 9"},
      {u"<r/><!-- c -->z", kText, "Line: 1\r\nColumn: 15"},
      {u"<r/>&amp;<?p x?>", kText, "Line: 1\r\nColumn: 5"},
      {u"<r/>>", kText, "Line: 1\r\nColumn: 5"},
      {u"x<r/>", kText, "Line: 1\r\nColumn: 1"},
      {u"<?xml version=\"1.0\"?>\nabc\n<r/>", kText, "Line: 2\r\nColumn: 1"},
      {u"<r/>\n<![CDATA[x]]>", kText, "Line: 2\r\nColumn: 1"},
      {u"<r>t</r>\r\n", nullptr, nullptr},
      {u"<?xml version=\"1.0\"?>\r\n<!-- c -->\n<?p x?><r>t</r><!-- c --><?p y?>\n \t", nullptr, nullptr},
  };
  expectTopLevel(cases, {kUtf8, kUtf16Le, kUtf16Be});
  // A document whose load is refused keeps what it held.
  _di_IXMLDocument doc = LoadXMLData(u"<Keep/>");
  EXPECT_THROW(doc->LoadFromXML(u"<a/><b/>"), EDOMParseError);
  EXPECT_EQ(u8(doc->DocumentElement()->NodeName), "Keep");
  EXPECT_EQ(u8(LoadXMLData(u"<r>t</r>\n")->DocumentElement()->Text()), "t");
}

// The XML declaration stands first and once, a document type once and before the document
// element: anything else is refused with its line, as the platform's parser refuses it.
TEST(TXMLDocument, TheDeclarationAndTheDocumentTypeStandInThePrologOnly) {
  constexpr const char* kDeclaration = "The XML declaration is allowed only at the start of the document\r\n";
  constexpr const char* kType = "A document type declaration is allowed only once, before the document element\r\n";
  const TopLevelCase cases[] = {
      {u"<?xml version=\"1.0\"?>\n<r/>\n<?xml version=\"1.0\"?>\n", kDeclaration, "Line: 3\r\nColumn: 1"},
      {u"<?xml version=\"1.0\"?><?xml version=\"1.0\"?><r/>", kDeclaration, "Line: 1\r\nColumn: 22"},
      {u"<?xml version=\"1.0\"?>\n<r/>\n<!DOCTYPE r>\n", kType, "Line: 3\r\nColumn: 1"},
      {u"<!DOCTYPE r><!DOCTYPE r><r/>", kType, "Line: 1\r\nColumn: 13"},
      {u"<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r>t</r>\n", nullptr, nullptr},
      {u"<?xml version=\"1.0\"?><!-- c --><?p x?><r/><!-- c --><?p y?>", nullptr, nullptr},
  };
  expectTopLevel(cases, {kUtf8, kUtf16Le});
}

// poPreserveWhiteSpace keeps a text of white space alone, which a load drops otherwise; the white
// space around the document element stays none, and the rest of the top-level rules hold.
TEST(TXMLDocument, PreserveWhiteSpaceKeepsTextsOfBlanksAlone) {
  const char16_t* xml = u"<?xml version=\"1.0\"?>\r\n \n<r>\n <a>   </a>\n <b> x </b><c/></r>\r\n\t";
  for (bool preserve : {false, true}) {
    SCOPED_TRACE(preserve);
    _di_IXMLDocument doc = NewXMLDocument();
    if (preserve) doc->SetParseOptions(doc->GetParseOptions() << poPreserveWhiteSpace);
    doc->LoadFromXML(xml);
    _di_IXMLNode root = doc->DocumentElement;
    EXPECT_EQ(u8(root->ChildNodes->FindNode(u"a")->Text()), preserve ? "   " : "");
    EXPECT_EQ(u8(root->ChildNodes->FindNode(u"b")->Text()), " x ");
    EXPECT_EQ(doc->ChildNodes->Count, 1);
    EXPECT_THROW(doc->LoadFromXML(u"<r/>\n x"), EDOMParseError);
    EXPECT_THROW(doc->LoadFromXML(u"<r/> <s/>"), EDOMParseError);
  }
}

TEST(TXMLDocument, ComponentDocumentActiveAndFileName) {
  TComponent owner(nullptr);
  auto* d = new TXMLDocument(&owner);
  EXPECT_FALSE(d->Active);
  EXPECT_TRUE(d->IsEmptyDoc());
  d->LoadFromXML(u"<a><b/></a>");
  EXPECT_TRUE(d->Active);
  _di_IXMLNode kept = d->DocumentElement;
  d->Active = false;  // clears the content; handles held elsewhere stay usable
  EXPECT_EQ(d->DocumentElement(), nullptr);
  EXPECT_EQ(u8(kept->NodeName), "a");
  EXPECT_EQ(u8(kept->XML), "<a><b/></a>");
}

}  // namespace

namespace {

// The names of the list's nodes, each got by index.
std::vector<std::string> namesByIndex(const _di_IXMLNodeList& list) {
  std::vector<std::string> v;
  for (int i = 0; i < list->Count; ++i) v.push_back(u8(list->Nodes[i]->NodeName));
  return v;
}

// Each step changes the tree through one of the ways the document offers, then the children of
// the root (got by index from a list taken before the change, and from a fresh one) must be the
// expected names; the children of a second element are read in between, as a nested loop does.
TEST(TXMLDocument, ChildrenByIndexFollowEveryChangeOfTheTree) {
  _di_IXMLDocument doc = NewXMLDocument();
  _di_IXMLNode root = doc->AddChild(u"root");
  for (const char16_t* n : {u"a", u"b", u"c"}) root->AddChild(n);
  _di_IXMLNode other = root->ChildNodes->Nodes[1];
  other->AddChild(u"x");
  _di_IXMLNodeList held = root->ChildNodes;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> root;
    std::vector<std::string> other;
  } steps[] = {
      {"nothing", [] {}, {"a", "b", "c"}, {"x"}},
      {"append", [&] { root->AddChild(u"d"); }, {"a", "b", "c", "d"}, {"x"}},
      {"insert at 1", [&] { root->AddChild(u"e", 1); }, {"a", "e", "b", "c", "d"}, {"x"}},
      {"delete 0", [&] { root->ChildNodes->Delete(0); }, {"e", "b", "c", "d"}, {"x"}},
      {"delete by name", [&] { root->ChildNodes->Delete(u"c"); }, {"e", "b", "d"}, {"x"}},
      {"move to the end", [&] { root->ChildNodes->Add(root->ChildNodes->Nodes[0]); }, {"b", "d", "e"}, {"x"}},
      {"move into another element", [&] { other->ChildNodes->Insert(0, root->ChildNodes->Nodes[2]); }, {"b", "d"}, {"e", "x"}},
      {"remove", [&] { other->ChildNodes->Remove(other->ChildNodes->Nodes[1]); }, {"b", "d"}, {"e"}},
      {"text replaces children", [&] { other->Text = u"t"; }, {"b", "d"}, {"#text"}},
      {"auto-created child", [&] { root->ChildNodes->GetByName(u"f"); }, {"b", "d", "f"}, {"#text"}},
      {"child value", [&] { root->ChildValues[u"g"] = u"1"; }, {"b", "d", "f", "g"}, {"#text"}},
      {"clear", [&] { root->ChildNodes->Clear(); }, {}, {}},
  };
  std::vector<std::string> otherBefore{"x"};
  for (const Step& s : steps) {
    EXPECT_EQ(namesByIndex(other->ChildNodes), otherBefore) << s.what << ": before the change";
    otherBefore = s.other;
    s.change();
    if (s.root.empty()) {
      EXPECT_EQ(held->Count, 0) << s.what;
      continue;
    }
    EXPECT_EQ(namesByIndex(other->ChildNodes), s.other) << s.what;
    EXPECT_EQ(namesByIndex(held), s.root) << s.what << ": a list taken before the change";
    EXPECT_EQ(namesByIndex(root->ChildNodes), s.root) << s.what;
    EXPECT_EQ(held->IndexOf(held->Last()), static_cast<int>(s.root.size()) - 1) << s.what;
    EXPECT_EQ(held->IndexOf(root), -1) << s.what;
  }
  EXPECT_THROW(held->Get(0), EXMLDocError);
}

// Attributes by name in any order, with names beyond ASCII, while others are removed through the
// attribute list or with their element: a node reads what its element holds now.
TEST(TXMLDocument, AttributesByNameInAnyOrderAndAfterRemovals) {
  _di_IXMLDocument doc = LoadXMLData(u"<r><e a=\"1\" bb=\"2\" \u017e\u010d=\"3\" b=\"4\" ab=\"5\"/><f x=\"9\"/></r>");
  _di_IXMLNode e = doc->DocumentElement()->ChildNodes()->First();
  const struct {
    const char16_t* name;
    const char* value;  // null: absent
  } reads[] = {{u"a", "1"}, {u"bb", "2"}, {u"\u017e\u010d", "3"}, {u"b", "4"}, {u"ab", "5"}, {u"ab", "5"}, {u"a", "1"},
               {u"b", "4"}, {u"bb", "2"}, {u"", nullptr}, {u"a ", nullptr}, {u"\u017e", nullptr}, {u"abc", nullptr}, {u"x", nullptr}};
  for (int round = 0; round < 2; ++round)
    for (const auto& r : reads) {
      EXPECT_EQ(e->HasAttribute(r.name), r.value != nullptr) << u8(r.name);
      EXPECT_EQ(u8(e->GetAttribute(r.name)), r.value ? r.value : "") << u8(r.name);
    }

  EXPECT_EQ(u8(e->GetAttribute(u"b")), "4");
  e->AttributeNodes()->Delete(u"b");  // the attribute last found
  EXPECT_FALSE(e->HasAttribute(u"b"));
  EXPECT_EQ(u8(e->GetAttribute(u"ab")), "5");
  e->AttributeNodes()->Clear();
  EXPECT_FALSE(e->HasAttribute(u"ab"));
  e->SetAttribute(u"ab", u"6");
  e->SetAttribute(u"a", u"7");
  e->SetAttribute(u"ab", u"8");  // an existing one keeps its place
  EXPECT_EQ(e->AttributeNodes()->Count, 2);
  EXPECT_EQ(u8(e->AttributeNodes()->First()->NodeValue), "8");

  // An element of the same document removed and made again, with a node that found one of its
  // attributes before.
  _di_IXMLNode f = doc->DocumentElement()->ChildNodes()->Last();
  EXPECT_EQ(u8(f->GetAttribute(u"x")), "9");
  _di_IXMLNode r = doc->DocumentElement();
  r->Text = u"gone";
  r->Text = u"";
  _di_IXMLNode g = r->AddChild(u"g");
  g->SetAttribute(u"y", u"1");
  EXPECT_FALSE(g->HasAttribute(u"x"));
  EXPECT_EQ(u8(g->GetAttribute(u"y")), "1");
}

// Names set on a new element: a name set again changes the one there, however the names are
// alike (same length and outer letters, a NUL inside, letters beyond ASCII) and whichever node of
// the element set them.
TEST(TXMLDocument, NamesSetAgainOnNewElementsChangeTheOneThere) {
  const std::u16string nul(u"ab\0c", 4);
  const struct {
    std::vector<std::u16string> names;  // set in this order, the i-th to the value i
    const char* attributes;             // the element's attributes as written
    const char* children;               // its children as written
  } cases[] = {
      {{u"a", u"b", u"a"}, " a=\"2\" b=\"1\"", "<a>2</a><b>1</b>"},
      {{u"x", u"y", u"y"}, " x=\"0\" y=\"2\"", "<x>0</x><y>2</y>"},
      {{u"axb", u"ayb", u"axb", u"ayb"}, " axb=\"2\" ayb=\"3\"", "<axb>2</axb><ayb>3</ayb>"},
      {{u"ab", nul}, " ab=\"1\"", "<ab>1</ab>"},
      {{nul, u"ab"}, " ab=\"1\"", "<ab>1</ab>"},
      {{u"\u017e\u010d", u"\u017e", u"\u017e\u010d"}, " \xC5\xBE\xC4\x8D=\"2\" \xC5\xBE=\"1\"",
       "<\xC5\xBE\xC4\x8D>2</\xC5\xBE\xC4\x8D><\xC5\xBE>1</\xC5\xBE>"},
  };
  for (const auto& c : cases) {
    for (int other = 0; other < 2; ++other) {  // every second name set through another node of it
      _di_IXMLDocument doc = NewXMLDocument();
      _di_IXMLNode root = doc->AddChild(u"r");
      _di_IXMLNode e = root->AddChild(u"e"), f = root->AddChild(u"f");
      _di_IXMLNode g = root->AddChild(u"g");
      _di_IXMLNode e2 = root->ChildNodes()->First();
      for (std::size_t i = 0; i < c.names.size(); ++i) {
        const _di_IXMLNode& on = other && i % 2 ? e2 : e;
        on->SetAttribute(c.names[i], String(static_cast<int>(i)));
        (other && i % 2 ? e : e2)->Attributes[u"probe"];  // a look-up between the settings
        on->SetAttribute(u"probe", u"p");
        on->AttributeNodes()->Delete(u"probe");
        g->SetChildValue(c.names[i], String(static_cast<int>(i)));
        if (other && i % 2) f->SetAttribute(c.names[i], u"f");
      }
      const std::string all = saved(doc);
      const std::size_t at = all.find("<e");
      EXPECT_EQ(all.substr(at, all.find("/>", at) - at), std::string("<e") + c.attributes) << u8(c.names[0]) << " other " << other;
      EXPECT_NE(all.find(std::string("<g>") + c.children + "</g>"), std::string::npos) << all;
    }
  }
}

// Children looked up by name after others: always the first of that name.
TEST(TXMLDocument, ChildrenByNameAreTheFirstOfTheirName) {
  _di_IXMLDocument doc = LoadXMLData(u"<r><a i=\"1\"/><b i=\"2\"/>t<a i=\"3\"/><c i=\"4\"/><b i=\"5\"/><axb i=\"6\"/><ayb i=\"7\"/></r>");
  _di_IXMLNode r = doc->DocumentElement();
  _di_IXMLNodeList list = r->ChildNodes();
  auto found = [&](const char16_t* name) {
    _di_IXMLNode n = list->FindNode(name);
    return n ? u8(n->Attributes[u"i"]) : std::string("none");
  };
  const struct {
    const char16_t* name;
    const char* i;
  } reads[] = {{u"c", "4"}, {u"a", "1"}, {u"b", "2"}, {u"ayb", "7"}, {u"axb", "6"}, {u"b", "2"}, {u"c", "4"},
               {u"ayb", "7"}, {u"d", "none"}, {u"a", "1"}, {u"b", "2"}, {u"", "none"}, {u"c", "4"}};
  for (int round = 0; round < 2; ++round)
    for (const auto& x : reads) {
      EXPECT_EQ(found(x.name), x.i) << u8(x.name);
      EXPECT_EQ(u8(r->ChildValues[x.name]), "") << u8(x.name);
    }
  // After changes of the tree: the child found last gone, others moved before the rest.
  EXPECT_EQ(found(u"c"), "4");
  list->Delete(u"c");
  EXPECT_EQ(found(u"b"), "2");
  list->Insert(0, list->Last());
  EXPECT_EQ(found(u"ayb"), "7");
  EXPECT_EQ(found(u"b"), "2");
  list->Insert(0, list->Get(5));  // the second b
  EXPECT_EQ(found(u"b"), "5");
  EXPECT_EQ(list->FindNode(u"c"), nullptr);
}

// A child list is the same list however often it is asked for, and outlives the node it came
// from; the document's own list holds the document element.
TEST(TXMLDocument, ChildListsOutliveTheirNodes) {
  _di_IXMLDocument doc = LoadXMLData(u"<?xml version=\"1.0\"?><r><a/>t<b/></r>");
  _di_IXMLNodeList top = doc->ChildNodes;
  ASSERT_EQ(top->Count, 1);
  EXPECT_TRUE(top->First()->IsSame(doc->DocumentElement));
  EXPECT_EQ(top->IndexOf(u"r"), 0);
  EXPECT_THROW(top->GetByName(u"s"), EXMLDocError);  // one top-level element only
  _di_IXMLNodeList list;
  {
    _di_IXMLNode r = doc->DocumentElement();
    list = r->ChildNodes;
    EXPECT_EQ(list.get(), r->GetChildNodes().get());
  }
  ASSERT_EQ(list->Count, 3);
  EXPECT_EQ(u8(list->Get(1)->NodeValue), "t");
  EXPECT_EQ(list->IndexOf(list->FindNode(u"b")), 2);
  EXPECT_EQ(list->IndexOf(list->FindNode(u"b")->AttributeNodes()->FindNode(u"z")), -1);
  list->Delete(u"a");
  EXPECT_EQ(u8(doc->DocumentElement()->ChildNodes()->First()->NodeValue), "t");
  doc = nullptr;  // the list keeps its document
  EXPECT_EQ(u8(list->Last()->NodeName), "b");
}

// Nested loops over three levels by index, as readers of a document do.
TEST(TXMLDocument, NestedLoopsByIndexSeeEveryNode) {
  _di_IXMLDocument doc = NewXMLDocument();
  _di_IXMLNode root = doc->AddChild(u"root");
  for (int i = 0; i < 50; ++i) {
    _di_IXMLNode a = root->AddChild(u"a");
    for (int j = 0; j < 5; ++j) a->AddChild(u"b")->AddChild(u"c")->Text = IntToStr(i * 5 + j);
  }
  long long sum = 0;
  int seen = 0;
  for (int i = 0; i < root->ChildNodes->Count; ++i) {
    _di_IXMLNode a = root->ChildNodes->Nodes[i];
    for (int j = 0; j < a->ChildNodes->Count; ++j) {
      _di_IXMLNode b = a->ChildNodes->Nodes[j];
      sum += StrToInt(b->ChildNodes->Nodes[0]->Text);
      ++seen;
    }
  }
  EXPECT_EQ(seen, 250);
  EXPECT_EQ(sum, 249 * 250 / 2);
}

}  // namespace

namespace {

// pugixml's memory: pieces of every size (small ones from malloc, pages in slots of shared
// blocks, large ones in blocks of their own) keep their bytes whatever else is taken or given
// back in between.
TEST(XmlMemory, PiecesKeepTheirBytesWhileOthersComeAndGo) {
  struct Piece {
    unsigned char* p;
    std::size_t n;
    unsigned char mark;
  };
  std::vector<Piece> live;
  unsigned char next = 1;
  auto take = [&](std::size_t n) {
    auto* p = static_cast<unsigned char*>(rtl_detail::xmlAllocate(n));
    ASSERT_NE(p, nullptr) << n;
    std::memset(p, next, n);
    live.push_back({p, n, next});
    next = static_cast<unsigned char>(next % 250 + 1);
  };
  auto intact = [&](const char* step) {
    for (const Piece& x : live)
      for (std::size_t i : {std::size_t(0), x.n / 2, x.n - 1}) ASSERT_EQ(x.p[i], x.mark) << step << ", piece of " << x.n;
  };
  const std::size_t sizes[] = {10, 16383, 16384, 32816, 33024, 33025, 600000, 1048576, 3000000};
  for (int round = 0; round < 3; ++round)
    for (std::size_t n : sizes) take(n);
  for (int i = 0; i < 150; ++i) take(32816);  // more pages than one block holds
  intact("all taken");
  for (std::size_t i = 0; i < live.size(); i += 2) rtl_detail::xmlFree(live[i].p);
  std::vector<Piece> kept;
  for (std::size_t i = 1; i < live.size(); i += 2) kept.push_back(live[i]);
  live = kept;
  intact("every other one given back");
  for (int i = 0; i < 100; ++i) take(32816);
  intact("pages taken again");
  while (!live.empty()) {
    rtl_detail::xmlFree(live.back().p);
    live.pop_back();
    if (live.size() % 37 == 0) intact("giving back");
  }
  rtl_detail::xmlFree(nullptr);
}

// A document of many pages read from a stream at an offset, dropped and read again.
TEST(TXMLDocument, LargeDocumentsFromAStreamAtItsPosition) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>";
  for (int i = 0; i < 20000; ++i) xml += "<e i=\"" + std::to_string(i) + "\">t" + std::to_string(i) + "</e>";
  xml += "</root>";
  TMemoryStream m;
  m.WriteBuffer("junk", 4);
  m.WriteBuffer(xml.data(), static_cast<int>(xml.size()));
  for (int round = 0; round < 2; ++round) {
    m.Position = 4;
    _di_IXMLDocument doc = NewXMLDocument();
    doc->LoadFromStream(&m);
    _di_IXMLNode root = doc->DocumentElement;
    ASSERT_EQ(root->ChildNodes->Count, 20000);
    EXPECT_EQ(u8(root->ChildNodes->Nodes[12345]->Attributes[u"i"]), "12345");
    EXPECT_EQ(u8(root->ChildNodes->Last()->Text), "t19999");
  }
  // A broken stream tells the line of the fault in the bytes as they came.
  const std::string broken = "<a>\r\n<b x=\"1\">\r\n</c>";
  TMemoryStream bad;
  bad.WriteBuffer("xx", 2);
  bad.WriteBuffer(broken.data(), static_cast<int>(broken.size()));
  bad.Position = 2;
  try {
    NewXMLDocument()->LoadFromStream(&bad);
    FAIL();
  } catch (const EDOMParseError& e) {
    EXPECT_NE(u8(e.Message()).find("Line: 3"), std::string::npos) << u8(e.Message());
  }
}

}  // namespace

namespace {

struct StringWriter : pugi::xml_writer {
  void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  std::string text;
};

std::string pugixmlRaw(pugi::xml_node n) {
  std::ostringstream out;
  n.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

std::string ownRaw(pugi::xml_node n) {
  StringWriter w;
  rtl_detail::writeRawXml(n, w);
  return w.text;
}

// Random trees of every kind of node, with texts of every ASCII byte, letters of two to four
// bytes and the sequences that CDATA, comments and instructions must split: the document's own
// writer writes what pugixml's raw format does, for the whole tree and for each node in it.
TEST(XmlRawWriting, IsPugixmlsRawFormatByteForByte) {
  std::mt19937 rnd(7);
  const std::vector<std::string> pieces = {"a", "Z", "0", " ", "\t", "\n", "\r", "&", "<", ">", "\"", "'", "]]>", "]]", "]",
                                           "--", "-", "?>", "?", "\x01", "\x1f", "\x7f", "\xC5\x99", "\xE2\x82\xAC",
                                           "\xF0\x9F\x98\x80", "&amp;", "x y", ";"};
  auto text = [&](int most) {
    std::string s;
    for (int i = static_cast<int>(rnd() % static_cast<unsigned>(most + 1)); i > 0; --i) s += pieces[rnd() % pieces.size()];
    return s;
  };
  const char* names[] = {"e", "Row", "a:b", "x-1", "\xC5\xBE\xC4\x8D", ""};
  for (int round = 0; round < 300; ++round) {
    pugi::xml_document doc;
    if (round % 3 == 0) doc.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
    if (round % 5 == 0) doc.append_child(pugi::node_doctype).set_value("r");
    std::vector<pugi::xml_node> elements{doc.append_child(names[round % 5])};
    const int nodes = static_cast<int>(rnd() % 40);
    for (int i = 0; i < nodes; ++i) {
      pugi::xml_node parent = elements[rnd() % elements.size()];
      switch (rnd() % 8) {
        case 0:
        case 1: {
          pugi::xml_node e = parent.append_child(names[rnd() % 6]);
          for (int a = static_cast<int>(rnd() % 4); a > 0; --a) e.append_attribute(names[rnd() % 6]) = text(4).c_str();
          elements.push_back(e);
          break;
        }
        case 2:
        case 3: parent.append_child(pugi::node_pcdata).set_value(text(6).c_str()); break;
        case 4: parent.append_child(pugi::node_cdata).set_value(text(5).c_str()); break;
        case 5: parent.append_child(pugi::node_comment).set_value(text(4).c_str()); break;
        case 6: {
          pugi::xml_node pi = parent.append_child(pugi::node_pi);
          pi.set_name("pi");
          if (rnd() % 2) pi.set_value(text(3).c_str());
          break;
        }
        default: parent.append_attribute("k") = text(3).c_str();
      }
    }
    ASSERT_EQ(ownRaw(doc), pugixmlRaw(doc)) << "round " << round;
    for (pugi::xml_node e : elements) ASSERT_EQ(ownRaw(e), pugixmlRaw(e)) << "round " << round;
  }
  // Texts longer than the writer's buffer.
  pugi::xml_document doc;
  pugi::xml_node e = doc.append_child("big");
  std::string big;
  for (int i = 0; i < 30000; ++i) big += pieces[static_cast<std::size_t>(i) % pieces.size()];
  e.append_attribute("v") = big.c_str();
  e.append_child(pugi::node_pcdata).set_value(big.c_str());
  e.append_child(pugi::node_cdata).set_value(big.c_str());
  EXPECT_EQ(ownRaw(doc), pugixmlRaw(doc));
  EXPECT_EQ(ownRaw(pugi::xml_node()), "");
}

}  // namespace
