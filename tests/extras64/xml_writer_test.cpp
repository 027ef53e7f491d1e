/*
 * Tests the streaming XML writer: escaping and character conversion per encoding, the declaration,
 * element helpers and nesting depth, Unicode input, and output to a memory buffer, a plain file or
 * a packed file with a header, plus the reader for packed files. The writer's state is global.
 * setXmlEncoding chooses the encoding for the next xmlBegin call, that call sets xmlOutputMode (3
 * for a buffer, 1 for a plain file, 2 for a packed file), and xmlEndWrite finishes the output and
 * sets the mode back to 0. The tests set the encoding back to 0 so later tests start without
 * conversion. The file tests also check that a target file is replaced only by a complete
 * document, and that a failure leaves the old file and no stray files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <System.hpp>

#include "common/base/buffers.h"
#include "common/base/files.h"
#include "common/base/xml.h"
#include "extras64/file_header.h"
#include "extras64/xml_writer.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace {

const char* const kNames[] = {"doc", "item", "name", "kind"};
enum : int { tDoc, tItem, tName, tKind };
// The exact declaration written for encoding 0, including the doubled space.
const std::string kNone = "<?xml version=\"1.0\"  encoding=\"none\"?>\n";

std::string text(const MxBuff& b) { return std::string(reinterpret_cast<const char*>(b.data), static_cast<std::size_t>(b.length)); }

// Writes into a buffer at the given encoding and answers what was written after the declaration.
template <typename F>
std::string written(int encoding, F body) {
  MxBuff b;
  setXmlEncoding(encoding);
  xmlBeginBuffer(&b, kNames, static_cast<int>(std::size(kNames)));
  EXPECT_EQ(xmlOutputMode(), 3);
  body();
  xmlEndWrite();
  setXmlEncoding(0);
  EXPECT_EQ(xmlOutputMode(), 0);
  const std::string all = text(b);
  const std::size_t end = all.find("?>\n");
  // Everything up to and including "?>\n" is cut off. If that marker is missing, the whole buffer
  // is returned.
  return end == std::string::npos ? all : all.substr(end + 3);
}

TEST(XmlWriter, EscapingAndEncodings) {
  struct Case {
    const char* what;
    int encoding;
    const char* in;
    const char* out;
  } cases[] = {
      {"entities", 0, "a<b&\"c'd>e", "a&lt;b&amp;&quot;c&apos;d&gt;e"},
      {"carriage return dropped", 0, "one\r\ntwo\rthree", "one\ntwothree"},
      {"Polish letters as they are", 0, "\xa5\xb9\x8c\x9c\xb3", "\xa5\xb9\x8c\x9c\xb3"},
      {"ISO-8859-2: the six letters move", 1, "\x8c\x8f\x9c\x9f\xa5\xb9\xb3\xea", "\xa6\xac\xb6\xbc\xa1\xb1\xb3\xea"},
      {"utf-8: two-byte letters", 2, "\xb9\xe6\xea\xb3\xf1\xf3\x9c\x9f\xbf", "\xc4\x85\xc4\x87\xc4\x99\xc5\x82\xc5\x84\xc3\xb3\xc5\x9b\xc5\xba\xc5\xbc"},
      {"utf-8: capitals", 2, "\xa5\xc6\xca\xa3\xd1\xd3\x8c\x8f\xaf", "\xc4\x84\xc4\x86\xc4\x98\xc5\x81\xc5\x83\xc3\x93\xc5\x9a\xc5\xb9\xc5\xbb"},
      {"utf-8: three-byte signs", 2, "\x80\x84\x96", "\xe2\x82\xac\xe2\x80\x9e\xe2\x80\x93"},
      {"utf-8: undefined byte", 2, "a\x98z", "a?z"},
      {"utf-8: ASCII and entities", 2, "x<y", "x&lt;y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.encoding, [&] { xmlWriteText(c.in); }), c.out) << c.what;
  }
}

TEST(XmlWriter, DeclarationNamesTheEncoding) {
  const char* kinds[] = {"none", "iso-8859-2", "utf-8"};
  // With nothing written between begin and end, the output is just the declaration naming encoding
  // 0, 1 or 2.
  for (int e = 0; e < 3; ++e) {
    MxBuff b;
    setXmlEncoding(e);
    xmlBeginBuffer(&b, kNames, 4);
    xmlEndWrite();
    setXmlEncoding(0);
    EXPECT_EQ(text(b), std::string("<?xml version=\"1.0\"  encoding=\"") + kinds[e] + "\"?>\n");
  }
}

TEST(XmlWriter, ElementsAndDepth) {
  struct Case {
    const char* what;
    void (*body)();
    const char* out;
  } cases[] = {
      {"nested text element",
       [] {
         xmlOpenTag(tDoc);
         xmlTextElement(tItem, "a<b & \"c\"");
         xmlCloseTagLine(tDoc);
       },
       "\n<doc>\n  <item>a&lt;b &amp; &quot;c&quot;</item>\n</doc>"},
      {"empty tag with an attribute",
       [] {
         xmlOpenTag(tDoc);
         // -1 ends the list of attribute id and value pairs.
         xmlEmptyTag(tItem, tName, "x&y", -1);
         xmlCloseTagLine(tDoc);
       },
       "\n<doc>\n  <item name=\"x&amp;y\"/>\n</doc>"},
      {"open tag with two attributes and a closing on its line",
       [] {
         xmlOpenTagAttrs(tItem, tName, "n", tKind, "k", -1);
         xmlWriteText("v");
         xmlCloseTag(tItem);
       },
       "\n<item name=\"n\" kind=\"k\">v</item>"},
      {"begin tag, attribute, end empty",
       [] {
         xmlBeginTag(tItem, -1);
         xmlAttribute(tKind, "'");
         xmlEndEmpty();
       },
       "\n<item kind=\"&apos;\"/>"},
      {"begin tag ended open",
       [] {
         xmlBeginTag(tDoc, -1);
         // Ends the start tag with ">" and leaves the element open for content; CDATA content is
         // not escaped.
         xmlEndTagOpen();
         xmlCData("raw <x>");
         xmlCloseTagLine(tDoc);
       },
       "\n<doc>\n  <![CDATA[raw <x>]]>\n</doc>"},
      {"quoted lines and text lines",
       [] {
         // A quoted line is escaped, put in quotes and followed by a newline. An empty text line
         // writes nothing at all, not even a newline.
         xmlQuotedLine("q\"");
         xmlTextLine("");
         xmlTextLine("t>");
       },
       "\"q&quot;\"\nt&gt;\n"},
      {"base64 CDATA of every length modulo 3",
       [] {
         // Lengths 3, 5, 4 and 0 give no padding, one "=", two "=" and an empty section.
         xmlCDataBase64("foo", 3);
         xmlCDataBase64("fooba", 5);
         xmlCDataBase64("foob", 4);
         xmlCDataBase64("", 0);
       },
       "\n<![CDATA[Zm9v]]>\n<![CDATA[Zm9vYmE=]]>\n<![CDATA[Zm9vYg==]]>\n<![CDATA[]]>"},
      {"raw output and an unknown tag index",
       [] {
         // xmlRaw formats like printf and adds no line break in front. A tag index outside the
         // table writes an empty name.
         xmlRaw("<%s a=%d b=%.1f/>", "r", 7, 2.5);
         xmlTextElement(99, "t");
       },
       "<r a=7 b=2.5/>\n<>t</>"},
  };
  for (const Case& c : cases) {
    const int before = xmlDepth();
    EXPECT_EQ(written(0, c.body), c.out) << c.what;
    // Every case must leave the nesting depth where it found it.
    EXPECT_EQ(xmlDepth(), before) << c.what;
  }
}

TEST(XmlWriter, UnicodeTextsGoThroughTheAnsiCodePage) {
  EXPECT_EQ(written(0,
                    [] {
                      // UTF-16 text goes through the ANSI code page and is then escaped. An
                      // attribute written after the element has closed is still emitted, with a
                      // leading space.
                      xmlTextElementUnicode(tItem, UnicodeString(u"\u017c\u00f3\u0142w"));
                      xmlAttributeUnicode(tName, UnicodeString(u"\u0105<"));
                    }),
            "\n<item>\xbf\xf3\xb3w</item> name=\"\xb9&lt;\"");
}

class XmlWriterFiles : public ::testing::Test {
 protected:
  TempDir dir{"xml_writer"};
};

TEST_F(XmlWriterFiles, PlainFileWithBreaksAndANameCallback) {
  auto nameOf = [](int i) -> const char* { return i == 0 ? "root" : "line"; };
  for (bool breaks : {true, false}) {
    setXmlEncoding(0);
    // With no table and a name callback, the callback supplies every tag name.
    ASSERT_TRUE(xmlBeginFile(dir.win("p.xml").c_str(), nullptr, 0, nameOf, breaks));
    EXPECT_EQ(xmlOutputMode(), 1);
    xmlOpenTag(0);
    xmlTextElement(1, "one\r\ntwo");
    xmlCloseTagLine(0);
    EXPECT_TRUE(xmlEndWrite());
    EXPECT_EQ(xmlOutputMode(), 0);
    // With breaks on, a newline inside element text becomes "<br/>"; the CR is dropped first in
    // both cases.
    EXPECT_EQ(dir.get("p.xml"),
              kNone + "\n<root>\n  <line>" + (breaks ? "one<br/>two" : "one\ntwo") + "</line>\n</root>")
        << breaks;
    // An attribute value never holds "<br/>": the file stays well-formed.
    ASSERT_TRUE(xmlBeginFile(dir.win("a.xml").c_str(), nullptr, 0, nameOf, breaks));
    xmlEmptyTag(0, 1, "one\r\ntwo", -1);
    xmlEndWrite();
    EXPECT_EQ(dir.get("a.xml"), kNone + "\n<root line=\"one\ntwo\"/>") << breaks;
  }
  // Read back, the names as the callback gave them.
  Xml_Tree tree(kNames, 4);
  // The tree is built with kNames, but the names it reports are the ones stored in the file.
  ASSERT_TRUE(xmlParseFile(&tree, dir.win("p.xml").c_str()));
  ASSERT_NE(tree.root(), nullptr);
  EXPECT_STREQ(tree.root()->name(), "root");
  EXPECT_STREQ(tree.root()->firstChildNode()->name(), "line");
  setXmlEncoding(0);
}

TEST_F(XmlWriterFiles, AFileThatCannotBeCreatedChangesNothing) {
  MxBuff b;
  xmlBeginBuffer(&b, kNames, 4);
  // Both failed begins keep the buffer output active, and neither creates the missing folders.
  EXPECT_FALSE(xmlBeginFile(dir.win("no/such/p.xml").c_str(), kNames, 4, nullptr, false));
  EXPECT_FALSE(xmlBeginPackedFile(dir.win("no/such/p.mx").c_str(), 5, kNames, 4, "T", nullptr, 1));
  EXPECT_EQ(xmlOutputMode(), 3);
  xmlTextElement(tItem, "still here");
  xmlEndWrite();
  EXPECT_EQ(text(b), kNone + "\n<item>still here</item>");
  EXPECT_FALSE(std::filesystem::exists(dir.host("no")));
}

TEST_F(XmlWriterFiles, PackedFileRoundTrip) {
  setXmlEncoding(0);
  // readFileHeader checks 7 as the type, and 3 comes back as the header's version.
  ASSERT_TRUE(xmlBeginPackedFile(dir.win("d.mx").c_str(), 7, kNames, 4, "XMLDOC", "first line", 3));
  EXPECT_EQ(xmlOutputMode(), 2);
  xmlOpenTag(tDoc);
  for (int i = 0; i < 200; ++i) xmlEmptyTag(tItem, tName, "value & more", tKind, "k", -1);
  xmlTextElement(tName, "end\r\nline");
  xmlCloseTagLine(tDoc);
  xmlEndWrite();
  EXPECT_EQ(xmlDepth(), 0);

  const std::string bytes = dir.get("d.mx");
  ASSERT_GT(bytes.size(), 293u);
  EXPECT_EQ(bytes.substr(0, 2), "MX");
  // The 200 identical rows compress well below 2000 bytes, which shows the body is stored
  // compressed.
  EXPECT_LT(bytes.size(), 2000u);  // the repeated rows are compressed
  FILE_HEADER h;
  ASSERT_EQ(readFileHeader(dir.win("d.mx").c_str(), &h, checkType, 7), 0);
  EXPECT_EQ(static_cast<int>(h.version), 3);
  EXPECT_STREQ(h.tag, "XMLDOC");
  EXPECT_STREQ(h.description[0], "first line");

  Xml_Tree tree(kNames, 4);
  ASSERT_TRUE(xmlReadPackedFile(&tree, dir.win("d.mx").c_str()));
  const Xml_Tree_Node* root = tree.root();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->name(), "doc");
  int items = 0;
  const Xml_Tree_Node* last = nullptr;
  for (const Xml_Tree_Node* n = root->firstChildNode(); n; n = n->nextSiblingNode()) {
    if (n->nameIndex() == tItem) {
      ++items;
      EXPECT_STREQ(n->attribute("name"), "value & more");
    }
    last = n;
  }
  EXPECT_EQ(items, 200);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->text(), "end\r\nline");  // no "<br/>" in packed files; the reader gives CR LF
  setXmlEncoding(0);
}

TEST_F(XmlWriterFiles, PackedFileReaderRefusesOtherFiles) {
  Xml_Tree tree(kNames, 4);
  // A missing file gives false. Plain XML throws, and the tree is left without a root.
  EXPECT_FALSE(xmlReadPackedFile(&tree, dir.win("missing.mx").c_str()));
  dir.put("plain.xml", "<doc/>");
  EXPECT_THROW(xmlReadPackedFile(&tree, dir.win("plain.xml").c_str()), Xml_Exception);
  EXPECT_EQ(tree.root(), nullptr);
  // The removal succeeding shows the reader closed the file again after the failure.
  std::filesystem::remove(dir.host("plain.xml"));  // closed again
  EXPECT_FALSE(std::filesystem::exists(dir.host("plain.xml")));
  // A packed file cut inside its compressed body.
  ASSERT_TRUE(xmlBeginPackedFile(dir.win("cut.mx").c_str(), 7, kNames, 4, "T", nullptr, 1));
  for (int i = 0; i < 50; ++i) xmlTextElement(tItem, "some text to compress");
  xmlEndWrite();
  const std::string whole = dir.get("cut.mx");
  // The last 10 bytes of the compressed body are cut off. The reader reports damage and does not
  // modify the file.
  dir.put("cut.mx", whole.substr(0, whole.size() - 10));
  try {
    xmlReadPackedFile(&tree, dir.win("cut.mx").c_str());
    ADD_FAILURE() << "no exception";
  } catch (const Xml_Exception& e) {
    EXPECT_STREQ(e.message(), "The packed file is damaged\n");
  }
  EXPECT_EQ(tree.root(), nullptr);
  EXPECT_EQ(dir.get("cut.mx").size(), whole.size() - 10) << "left as it was";

  // A header whose extension runs past the end, and a cleared compressed flag.
  struct Case {
    std::size_t offset;
    char value;
    const char* message;
  };
  // Changing a single byte of a valid file gives each of these two errors its own message.
  for (const Case& c : {Case{68, '\x7F', "The packed file's header points past its end\n"},
                        Case{8, '\0', "The packed file is not marked as compressed\n"}}) {
    std::string bytes = whole;
    bytes[c.offset] = c.value;
    dir.put("bad.mx", bytes);
    try {
      xmlReadPackedFile(&tree, dir.win("bad.mx").c_str());
      ADD_FAILURE() << "no exception";
    } catch (const Xml_Exception& e) {
      EXPECT_STREQ(e.message(), c.message);
    }
  }
  setXmlEncoding(0);
}

TEST_F(XmlWriterFiles, AFailedWriteLeavesTheOldFile) {
  dir.put("p.xml", "old plain");
  dir.put("d.mx", "old packed");
  // The writer works in a temporary file, and the target changes only when xmlEndWrite succeeds.
  ASSERT_TRUE(xmlBeginFile(dir.win("p.xml").c_str(), kNames, 4, nullptr, false));
  xmlTextElement(tItem, "new");
  EXPECT_EQ(dir.get("p.xml"), "old plain");  // untouched until the document is whole
  xmlEndWrite();
  EXPECT_EQ(dir.get("p.xml"), kNone + "\n<item>new</item>");
  ASSERT_TRUE(xmlBeginPackedFile(dir.win("d.mx").c_str(), 7, kNames, 4, "T", nullptr, 1));
  xmlTextElement(tItem, "new");
  EXPECT_EQ(dir.get("d.mx"), "old packed");
  xmlEndWrite();
  Xml_Tree tree(kNames, 4);
  ASSERT_TRUE(xmlReadPackedFile(&tree, dir.win("d.mx").c_str()));
  EXPECT_STREQ(tree.root()->text(), "new");

  // A write that fails (the temporary file's handle taken away) keeps the old file.
  dir.put("p.xml", "old plain");
  ASSERT_TRUE(xmlBeginFile(dir.win("p.xml").c_str(), kNames, 4, nullptr, false));
  // Closing the system handle of the open ".tmp" slot makes the following writes fail.
  for (int h = 0; h < mxfSlotCount(); ++h)
    if (mxfName(h) && std::u16string(mxfName(h)).find(u".tmp") != std::u16string::npos) CloseHandle(mxfSystemHandle(h));
  xmlTextElement(tItem, "lost");
  EXPECT_FALSE(xmlEndWrite());
  EXPECT_EQ(dir.get("p.xml"), "old plain");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the two real files remain: the failed write also removed its temporary file.
  EXPECT_EQ(names, (std::vector<std::string>{"d.mx", "p.xml"}));
  setXmlEncoding(0);
}

TEST(XmlWriter, TreeWithANameCallback) {
  const char* names[] = {nullptr, nullptr, "last"};
  // The callback fills only the null entries of the names array, in place, and leaves "last" as it
  // is.
  Xml_Tree tree(names, 3, [](int i) -> const char* { return i == 0 ? "Alpha" : "beta"; });
  EXPECT_STREQ(names[0], "Alpha");
  EXPECT_STREQ(names[2], "last");
  // lookup ignores case, since "ALPHA" finds index 0.
  EXPECT_EQ(tree.lookup("ALPHA"), 0);
  EXPECT_EQ(tree.lookup("beta"), 1);
  EXPECT_EQ(tree.lookup("last"), 2);
  EXPECT_TRUE(tree.keepLeadingBlanks);
}

// Every way the document can fail to replace the file is seen by the caller, and the old file
// (or the folder in its place) stays as it was.
TEST_F(XmlWriterFiles, AReplacementThatFailsIsReported) {
  struct Writer {
    const char* what;
    bool (*begin)(const WCHAR* path);
  } writers[] = {
      {"plain", [](const WCHAR* path) { return xmlBeginFile(path, kNames, 4, nullptr, false); }},
      {"packed", [](const WCHAR* path) { return xmlBeginPackedFile(path, 7, kNames, 4, "T", nullptr, 1); }},
  };
  // Counts what is in the folder, so leftover temporary files would show up.
  auto entries = [&] { return std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()); };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.what);
    // A name no file system takes: refused at the start, the current output kept.
    MxBuff b;
    xmlBeginBuffer(&b, kNames, 4);
    // The 5000-character name is refused at begin, so the buffer output stays current and nothing
    // is created.
    EXPECT_FALSE(w.begin(dir.win(std::string(5000, 'n')).c_str()));
    EXPECT_EQ(xmlOutputMode(), 3);
    EXPECT_TRUE(xmlEndWrite());
    EXPECT_EQ(entries(), 0);

    // The target became a folder while the document was written: the move fails at the end.
    ASSERT_TRUE(w.begin(dir.win("t").c_str()));
    xmlTextElement(tItem, "new");
    // A folder now blocks the final move. xmlEndWrite reports the failure, and the folder is the
    // only entry left.
    std::filesystem::create_directory(dir.host("t"));
    EXPECT_FALSE(xmlEndWrite());
    EXPECT_TRUE(std::filesystem::is_directory(dir.host("t")));
    EXPECT_EQ(entries(), 1);
    std::filesystem::remove(dir.host("t"));

    // A full disk: the files cannot grow past 300 bytes.
    dir.put("t", "old");
    const std::u16string path = dir.win("t");
    // The lambda returns 2 if begin fails, 1 if the write succeeds and 0 if the failure is
    // reported. Only 0 passes, and the old contents must survive.
    EXPECT_EQ(runWithFileSizeLimit(300, [&] {
                if (!w.begin(path.c_str())) return 2;
                for (int i = 0; i < 50; ++i) xmlTextElement(tItem, std::to_string(i * 7919).c_str());
                return xmlEndWrite() ? 1 : 0;
              }),
              0);
    EXPECT_EQ(dir.get("t"), "old");
    EXPECT_EQ(entries(), 1);
    std::filesystem::remove(dir.host("t"));
  }
  setXmlEncoding(0);
}

}  // namespace
