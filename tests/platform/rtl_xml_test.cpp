#include <gtest/gtest.h>

#include <XMLDoc.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "winsim.h"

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

TEST(TXMLDocument, ParseErrorsRaiseAndKeepTheContent) {
  _di_IXMLDocument doc = LoadXMLData(u"<Keep><x/></Keep>");
  for (const char16_t* bad : {u"<a><b></a>", u"", u"just text", u"<a attr=\"1></a>", u"<?xml version=\"1.0\"?>"}) {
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
