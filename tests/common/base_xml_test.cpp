/*
 * Tests the XML reader and writer. Reading goes through a Doc, whose Xml_Tree either has the
 * kNames table, so known element names get an index, or has none; errors come back as
 * Xml_Exception messages with a line and column. Writing goes to a buffer or a target between a
 * begin call and xmlEndWrite. The encoding set by setXmlEncoding or by the last parsed document is
 * process-wide, so tests put it back to 0 when done.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/base/xml.h"
#include "winsim.h"

namespace {

// Ten names; their positions are the indexes nameIndex answers, e.g. Object 5 and Property 6.
const char* const kNames[] = {"Aktywny", "encoding", "Name", "Item", "Items",
                              "Object", "Property", "Type", "version", "xml"};

struct Doc {
  // Without the table names are kept as their own strings and nameIndex answers -1.
  explicit Doc(bool table = true) : tree(table ? kNames : nullptr, table ? 10 : 0) {}
  Xml_Tree_Node* parse(const std::string& text) {
    xmlParseBuffer(&tree, text.data(), static_cast<int>(text.size()));
    return tree.root();
  }
  // Answers the exception's message, or "no error" when the parse succeeds, so cases compare a
  // single string.
  std::string error(const std::string& text) {
    try {
      parse(text);
    } catch (const Xml_Exception& e) {
      return e.message();
    }
    return "no error";
  }
  Xml_Tree tree;
};

// Turns null into "(null)" so a missing text or attribute reads clearly in a failed comparison.
std::string s(const char* p) { return p ? p : "(null)"; }

TEST(XmlRead, ObjectWithPropertiesByTableAndByOwnName) {
  const std::string text =
      "<?xml version=\"1.0\"  encoding=\"none\"?>\n\n<Object Name=\"x\">\n"
      "   <Property Name=\"a\" Type=\"2\">5</Property>\n   <Property Name=\"b\" Type=\"6\">t</Property>\n</Object>";
  for (bool table : {true, false}) {
    SCOPED_TRACE(table);
    Doc d(table);
    Xml_Tree_Node* root = d.parse(text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->nextSibling, nullptr);
    EXPECT_EQ(root->nameIndex(), table ? 5 : -1);
    EXPECT_EQ(s(root->name()), "Object");
    ASSERT_EQ(root->attributeCount(), 1);
    EXPECT_EQ(s(root->attribute("Name")), "x");
    EXPECT_EQ(root->attribute("name"), nullptr);  // attribute names compare byte for byte
    EXPECT_EQ(root->childCount(), 2);
    Xml_Tree_Node* p = root->firstChildNode();
    EXPECT_EQ(p->nameIndex(), table ? 6 : -1);
    EXPECT_EQ(s(p->text()), "5");
    EXPECT_EQ(xmlAttributeInt(p, "Type", -1), 2);
    EXPECT_EQ(s(p->nextSiblingNode()->text()), "t");
    EXPECT_EQ(d.tree.count, 3);
    // The declaration's encoding none reads as encoding 0.
    EXPECT_EQ(xmlEncoding(), 0);
  }
}

TEST(XmlRead, ValuesEntitiesAndReferences) {
  Doc d;
  Xml_Tree_Node* r = d.parse("<a v='1 &amp; &#65;&#x41;' w=\"x\ty\nz\">&lt;&GT;&quot;&apos;&#322;&#x142;&#20013;&#x;&#X41;&#;</a>");
  // &#65; gives A while &#x41; gives nothing, by the rule for references with a letter after the #
  // given below.
  EXPECT_EQ(s(r->attribute("v")), "1 & A");
  // In an attribute a tab becomes a blank and a newline becomes CR LF.
  EXPECT_EQ(s(r->attribute("w")), "x y\r\nz");
  // Decimal character references map to Windows-1250, "?" when it lacks the character; a
  // letter right after the "#" (a hexadecimal reference) gives nothing.
  EXPECT_EQ(s(r->text()), "<>\"'\xb3?");
  Doc e;
  // A lone newline in text becomes CR LF.
  EXPECT_EQ(s(e.parse("<a>a\nb</a>")->text()), "a\r\nb");
  Doc f;
  EXPECT_EQ(s(f.parse("<a>\r\n  x y  </a>")->text()), "x y  ");  // leading white space skipped
  Doc g;
  // keepLeadingBlanks turns off the skipping of leading white space shown above.
  g.tree.keepLeadingBlanks = true;
  EXPECT_EQ(s(g.parse("<a>  x</a>")->text()), "  x");
}

TEST(XmlRead, ShapesOfDocuments) {
  struct Case { const char* text; const char* shape; } cases[] = {
      {"<!DOCTYPE a [ <!ENTITY x \"y\"> ]><a>t</a>", "a:t"},  // the declaration ends at its first ">"
      {"<!DOCTYPE a><a>t</a>", "a:t"},
      {"<a><b>1</b>skipped<c/></a>", "a(b:1 c)"},
      {"<a><!-- note --><b>2</b></a>", "a(b:2)"},
      {"<a><![CDATA[x<y>]]></a>", "a(#cdata:x<y>)"},
      {"<OBJECT>v</Object>", "Object:v"},  // the table's spelling
      {"<a/>trailing <b/>", "a"},  // what follows the top-level element is not read
      {"\xef\xbb\xbf<a>t</a>", "a:t"},
  };
  for (const auto& c : cases) {
    Doc d;
    // A std::function so the lambda can call itself for each child; text between child elements,
    // like "skipped", is not kept.
    std::function<std::string(Xml_Tree_Node*)> shape = [&](Xml_Tree_Node* n) {
      std::string r = n->nameIndex() == Xml_Tree_Node::cdata ? "#cdata" : s(n->name());
      if (n->text()) r += ":" + std::string(n->text());
      if (n->firstChild) {
        r += "(";
        for (auto* k = n->firstChildNode(); k; k = k->nextSiblingNode()) r += (k == n->firstChild ? "" : " ") + shape(k);
        r += ")";
      }
      return r;
    };
    if (!c.shape) {
      EXPECT_NE(d.error(c.text), "no error") << c.text;
      continue;
    }
    EXPECT_EQ(shape(d.parse(c.text)), c.shape) << c.text;
  }
}

TEST(XmlRead, ErrorsCarryLineAndColumn) {
  // Lines and columns count from 0, and the column is where reading stopped, e.g. 9 after all of
  // "<a>x</a >".
  struct Case { const char* text; const char* message; } cases[] = {
      {"<a>\n<b>x</b>\n", "Missing end tag near line 2, column 0\n"},
      {"<a>x</a >", "Mismatched close tag near line 0, column 9\n"},
      {"<a><!-- c --></a>", "Mismatched close tag near line 0, column 17\n"},
      {"<a b c=\"1\"/>", "Error in attribute processing near line 0, column 6\n"},
      {"<a b=1/>", "Error in attribute processing near line 0, column 6\n"},
      {"<a/x>", "Expected > for tag <a/> near line 0, column 4\n"},
      {"<a>&nbsp;</a>", "Unknown entity: nbsp; near line 0, column 9\n"},
      {"", "Missing end tag near line 0, column 0\n"},
  };
  for (const auto& c : cases) {
    Doc d;
    EXPECT_EQ(d.error(c.text), c.message) << c.text;
  }
  // An overlong entity name is cut in the message; where it stood stays readable.
  Doc d;
  // The message shows only the first 64 of the 600 letters, but the column, 4 + 600 + 1 = 605,
  // still points past the semicolon.
  const std::string name(600, 'q');
  EXPECT_EQ(d.error("<a>&" + name + ";</a>"),
            "Unknown entity: " + name.substr(0, 64) + "; near line 0, column 605\n");
}

TEST(XmlRead, NestingIsBounded) {
  auto nested = [](int depth) {
    std::string t;
    for (int i = 0; i < depth; ++i) t += "<e>";
    for (int i = 0; i < depth; ++i) t += "</e>";
    return t;
  };
  Doc ok;
  // Exactly xmlMaxDepth levels parse; one more fails after 256 tags of 3 characters and the "<e"
  // of the next, column 770.
  ok.parse(nested(xmlMaxDepth));
  EXPECT_EQ(ok.tree.count, xmlMaxDepth);
  Doc deep;
  EXPECT_EQ(deep.error(nested(xmlMaxDepth + 1)),
            "Elements nested deeper than 256 near line 0, column " + std::to_string(3 * xmlMaxDepth + 2) + "\n");
  EXPECT_EQ(deep.tree.count, xmlMaxDepth);  // what was made stays in the tree
  Doc huge;
  // 100,000 levels must end in an error rather than exhaust the stack.
  EXPECT_NE(huge.error(nested(100000)), "no error");
}

TEST(XmlRead, DeclaredEncodingsConvertTexts) {
  Doc u;
  // Without a declaration, texts and attributes are converted on reading; iso-8859-2 is converted
  // too and sets encoding 1, while none keeps the bytes as they came.
  EXPECT_EQ(s(u.parse("<a n=\"\xc5\x81\xc3\xb3\x64\xc5\xba\">\xc5\x9b</a>")->attribute("n")), "\xa3\xf3\x64\x9f");
  EXPECT_EQ(s(u.tree.root()->text()), "\x9c");
  Doc i;
  EXPECT_EQ(s(i.parse("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><a>\xb1\xb6</a>")->text()), "\xb9\x9c");
  EXPECT_EQ(xmlEncoding(), 1);
  Doc n;
  EXPECT_EQ(s(n.parse("<?xml encoding=\"none\"?><a>\xc5\x9b</a>")->text()), "\xc5\x9b");
  // Puts the shared encoding back so later tests start from 0.
  setXmlEncoding(0);
}

TEST(XmlRead, NodeNamesAndClear) {
  Xml_Tree t(kNames, 10);
  auto* n = static_cast<Xml_Tree_Node*>(t.addRoot(new Xml_Tree_Node));
  // Setting a name matches the table without regard to case and stores the index, so name()
  // answers the table's spelling.
  n->setName("PROPERTY");
  EXPECT_EQ(n->nameIndex(), 6);
  EXPECT_EQ(s(n->name()), "Property");  // the table's spelling
  n->setName("Other");
  EXPECT_EQ(n->nameIndex(), -1);
  EXPECT_EQ(s(n->name()), "Other");
  n->setNameIndex(2);
  EXPECT_EQ(s(n->name()), "Name");
  n->addAttribute("type", "3");
  EXPECT_EQ(s(n->attribute("Type")), "3");
  n->clear();
  EXPECT_EQ(n->name(), nullptr);
  EXPECT_EQ(n->attributeCount(), 0);
  EXPECT_EQ(t.lookup("xML"), 9);
  EXPECT_EQ(t.lookup("zzz"), -1);
  // Leading digits with a sign are read and the rest ignored; null or no digits give 0.
  EXPECT_EQ(xmlTextToInt("-42x"), -42);
  EXPECT_EQ(xmlTextToInt(nullptr), 0);
  EXPECT_EQ(xmlTextToInt("x"), 0);
  EXPECT_EQ(xmlAttributeInt(nullptr, "Type", 7), 7);
  EXPECT_DOUBLE_EQ(xmlTextToDouble("1.5e3"), 1500);
  EXPECT_DOUBLE_EQ(xmlTextToDouble(""), 0);
  EXPECT_DOUBLE_EQ(xmlTextToDouble(nullptr), 0);
}

TEST(XmlRead, FileIsReadWholeAndClosed) {
  // The process id in the name keeps parallel runs apart.
  std::string host = (std::filesystem::temp_directory_path() / ("xmlfile_" + std::to_string(::getpid()))).string();
  std::ofstream(host, std::ios::binary) << "<a>\r\n<b>1</b>\r\n</a>";
  Doc d;
  ASSERT_TRUE(xmlParseFile(&d.tree, winsim::toWindowsPath(host).c_str()));
  EXPECT_EQ(d.tree.count, 2);
  std::ofstream(host, std::ios::binary) << "<a>";
  Doc e;
  EXPECT_THROW(xmlParseFile(&e.tree, winsim::toWindowsPath(host).c_str()), Xml_Exception);
  EXPECT_TRUE(std::filesystem::remove(host));  // closed on the error path too
  // A missing file answers false instead of throwing.
  EXPECT_FALSE(xmlParseFile(&e.tree, winsim::toWindowsPath(host).c_str()));
}

TEST(XmlWrite, DeclarationEscapesAndEncoding) {
  MxBuff b;
  setXmlEncoding(0);
  xmlBeginBuffer(&b);
  xmlWriteText("a<b&\"c");
  xmlPutChar('|');
  // Markup characters become entities, CR LF becomes a single newline, and other bytes pass
  // unchanged under encoding 0.
  xmlWriteText("x>'\r\ny\xb9");
  xmlPrintf("%s=%d", "n", -5);
  setXmlEncoding(1);
  // Changing the encoding mid-document converts only texts written after it; the declaration
  // written at the start still says none.
  xmlWriteText("\xb9\x9c\xa9");
  setXmlEncoding(0);
  xmlEndWrite();
  xmlPutChar('!');  // nothing after the end
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.length),
            "<?xml version=\"1.0\"  encoding=\"none\"?>\na&lt;b&amp;&quot;c|x&gt;&apos;\ny\xb9n=-5\xb1\xb6\xa9");
  setXmlEncoding(2);
  xmlBeginBuffer(&b);  // empties the buffer first
  xmlEndWrite();
  setXmlEncoding(0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.length), "<?xml version=\"1.0\"  encoding=\"utf-8\"?>\n");
}

TEST(XmlWrite, DeclaredUtf8IsWrittenAsUtf8) {
  MxBuff b;
  setXmlEncoding(2);
  xmlBeginBuffer(&b);
  // Under encoding 2 the text is converted to UTF-8 after escaping; a byte the conversion cannot
  // map comes out as ?.
  xmlWriteText("\xb9\x9c<\x80\x81");
  xmlEndWrite();
  setXmlEncoding(0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.length),
            "<?xml version=\"1.0\"  encoding=\"utf-8\"?>\n\xc4\x85\xc5\x9b&lt;\xe2\x82\xac?");
}

TEST(XmlWrite, ATargetGetsTheTextAndOneEnd) {
  struct Sink {
    std::string bytes;
    int ends = 0;
    bool taken = true;
  } sink;
  auto write = [](void* c, const char* bytes, int n) { static_cast<Sink*>(c)->bytes.append(bytes, static_cast<std::size_t>(n)); };
  auto end = [](void* c) {
    ++static_cast<Sink*>(c)->ends;
    return static_cast<Sink*>(c)->taken;
  };
  for (bool breaks : {true, false}) {
    sink = Sink{};
    setXmlEncoding(0);
    // Mode 1 output; breaks decides whether a line break is written as <br/> or as a newline.
    xmlBeginTarget(XmlTarget{1, breaks, write, end, &sink});
    EXPECT_EQ(xmlOutputMode(), 1);
    xmlPrintf("<%s>", "a");
    // CR LF becomes one break and a lone CR is dropped: x, break, yz.
    xmlWriteText("x\r\ny\rz&");
    xmlPutChar('!');
    EXPECT_TRUE(xmlEndWrite());
    EXPECT_EQ(xmlOutputMode(), 0);
    xmlPutChar('?');             // nothing after the end
    // After the end output is ignored, and a second xmlEndWrite answers true without calling end
    // again.
    EXPECT_TRUE(xmlEndWrite());  // and no second end
    EXPECT_EQ(sink.bytes, std::string("<?xml version=\"1.0\"  encoding=\"none\"?>\n<a>x") + (breaks ? "<br/>" : "\n") + "yz&amp;!");
    EXPECT_EQ(sink.ends, 1);
  }
  // A target that could not take the document: the end says so.
  sink = Sink{};
  sink.taken = false;
  xmlBeginTarget(XmlTarget{1, false, write, end, &sink});
  // xmlEndWrite answers what the target's end callback answers.
  EXPECT_FALSE(xmlEndWrite());
  EXPECT_EQ(sink.ends, 1);
  MxBuff b;
  xmlBeginBuffer(&b);
  // A buffer is mode 3; its line breaks are always plain newlines.
  EXPECT_EQ(xmlOutputMode(), 3);
  xmlWriteText("p\r\nq");
  EXPECT_TRUE(xmlEndWrite());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.length), "<?xml version=\"1.0\"  encoding=\"none\"?>\np\nq")
      << "a buffer never gets breaks";
}

TEST(XmlTags, TableSortedByNameWithEachIndexsPlace) {
  const char* const names[] = {"beta", "Alpha", nullptr, "gamma", "alpha"};
  Xml_Tag* t = buildTagTable(names, 5);
  ASSERT_NE(t, nullptr);
  std::vector<std::pair<int, std::string>> sorted;
  for (int k = 0; k < 5; ++k) sorted.emplace_back(t[k].index, t[k].name);
  // Sorted byte by byte, so Alpha comes before alpha, and the null name sorts first as an empty
  // string.
  EXPECT_EQ(sorted, (std::vector<std::pair<int, std::string>>{{2, ""}, {1, "Alpha"}, {4, "alpha"}, {0, "beta"}, {3, "gamma"}}));
  // position maps each original index back to its slot in the sorted table.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t[t[i].position].index, i) << i;
  freeTagTable(t, 5);
  // No names or a null array gives no table.
  EXPECT_EQ(buildTagTable(names, 0), nullptr);
  EXPECT_EQ(buildTagTable(nullptr, 3), nullptr);
  Xml_Tree tree(names, 5);
  // lookup ignores case; nameAt answers null past the last index.
  EXPECT_EQ(tree.lookup("GAMMA"), 3);
  EXPECT_STREQ(tree.nameAt(4), "alpha");
  EXPECT_EQ(tree.nameAt(5), nullptr);
}

// The hook's lambda captures nothing, so the messages it receives go to this global.
std::vector<std::string> parseErrors;

TEST(XmlRead, ParseMemoryAnswersFalseOnAnError) {
  Doc d;
  parseErrors.clear();
  // parseMemory reports an error through the hook and answers false instead of throwing.
  xmlParseErrorHook = [](const char* m) { parseErrors.emplace_back(m); };
  const std::string good = "<Items><Item Name=\"a\"/></Items>";
  EXPECT_TRUE(d.tree.parseMemory(good.data(), static_cast<int>(good.size())));
  // A document without a declaration sets encoding 2.
  EXPECT_EQ(xmlEncoding(), 2);
  const std::string bad = "<Items><Item Name=\"b\"></Items>";
  EXPECT_FALSE(d.tree.parseMemory(bad.data(), static_cast<int>(bad.size())));
  EXPECT_EQ(parseErrors.size(), 1u);
  // The first document stays, nothing of the second is kept.
  ASSERT_NE(d.tree.root(), nullptr);
  EXPECT_EQ(d.tree.root()->nextSibling, nullptr);
  EXPECT_STREQ(d.tree.root()->firstChildNode()->attribute("Name"), "a");
  // Replaced by a lambda that drops messages, so later errors do not land in parseErrors.
  xmlParseErrorHook = [](const char*) {};
  Doc empty;
  EXPECT_FALSE(empty.tree.parseMemory(bad.data(), static_cast<int>(bad.size())));
  EXPECT_EQ(empty.tree.root(), nullptr);
  setXmlEncoding(0);
}

TEST(XmlWrite, TagNamesFromTheTableOrACallback) {
  MxBuff b;
  xmlBeginBuffer(&b, kNames, 10);
  EXPECT_STREQ(xmlTagName(3), "Item");
  // An index past the table gives an empty name, not null.
  EXPECT_STREQ(xmlTagName(10), "");
  // Writes a second declaration and takes names from the callback instead of the table; an index
  // the callback answers null for gives an empty name.
  xmlWriteHeader(nullptr, 0, [](int i) -> const char* { return i == 1 ? "one" : nullptr; }, false);
  EXPECT_STREQ(xmlTagName(1), "one");
  EXPECT_STREQ(xmlTagName(2), "");
  xmlEndWrite();
  EXPECT_STREQ(xmlTagName(1), "");  // forgotten with the output
  const std::string text(reinterpret_cast<const char*>(b.data), static_cast<std::size_t>(b.length));
  EXPECT_EQ(text, "<?xml version=\"1.0\"  encoding=\"none\"?>\n<?xml version=\"1.0\"  encoding=\"none\"?>\n");
}

}  // namespace
