/*
 * Tests the Csv_File reader, the Base64 encoder and decoder that return MxBuff, and PointerQueue.
 * The fixture's read writes the bytes to a temporary file and opens it. It then pulls records with
 * readRecord until that returns false, collecting field(i) for count() fields, and finally stores
 * failed() and failedLine() for the test to check. Csv_File can also parse one line given through
 * setLine and convert its fields. The Base64 and queue tests stand alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "extras64/csv_file.h"
#include "support/temp_dir.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

class CsvFile : public ::testing::Test {
 protected:
  Records read(const std::string& bytes, char separator, bool doubled, bool endsWithSeparator = false) {
    dir.put("in.csv", bytes);
    Csv_File csv(separator, doubled);
    // endsWithSeparator must be set before reading, since it decides where a record ends.
    csv.endsWithSeparator = endsWithSeparator;
    EXPECT_TRUE(csv.open(dir.win("in.csv").c_str()));
    // fileSize must equal the number of bytes written.
    EXPECT_EQ(csv.fileSize, static_cast<long>(bytes.size()));
    Records out;
    while (csv.readRecord()) {
      std::vector<std::string> fields;
      for (int i = 0; i < csv.count(); ++i) fields.emplace_back(csv.field(i));
      out.push_back(fields);
    }
    failed = csv.failed();
    failedLine = csv.failedLine();
    return out;
  }
  TempDir dir{"csvfile"};
  bool failed = false;
  int failedLine = 0;
};

TEST_F(CsvFile, Records) {
  struct Case {
    const char* what;
    std::string bytes;
    char separator;
    bool doubled, endsWithSeparator;
    Records records;
  };
  // A line end is stripped from the record, but a quoted field keeps its inner line feed, and in
  // doubled mode even "\r\n". Without doubled mode, a backslash escapes a quote or separator. With
  // endsWithSeparator, a line not ending in the separator joins the next one without a break:
  // "a;b" plus "c;" gives fields a and bc. An empty line gives a record with no fields.
  const Case cases[] = {
      {"plain lines", "a;b\r\nc;d\n", ';', false, false, {{"a", "b"}, {"c", "d"}}},
      {"last line without end", "a;b\nc", ';', false, false, {{"a", "b"}, {"c"}}},
      {"quoted field over two lines", "first;\"open\nclosed\";last\n", ';', false, false, {{"first", "open\nclosed", "last"}}},
      {"quoted separator", "\"a;b\";c\n", ';', false, false, {{"a;b", "c"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\";x\r\n", ';', true, false, {{"say \"hi\"", "x"}}},
      {"doubled quotes over two lines", "a;\"one \"\"x\"\" \r\ntwo\";b\r\n", ';', true, false, {{"a", "one \"x\" \r\ntwo", "b"}}},
      {"backslash quote", "\"a\\\"b\";c\n", ';', false, false, {{"a\"b", "c"}}},
      {"escaped separator", "a\\;b;c\n", ';', false, false, {{"a;b", "c"}}},
      {"ends with separator", "a;b\r\nc;\nd;e;\n", ';', false, true, {{"a", "bc"}, {"d", "e"}}},
      {"empty line", "a\n\nb\n", ',', false, false, {{"a"}, {}, {"b"}}},
      {"empty file", "", ',', false, false, {}},
      {"doubled quotes, last line without end", "a;\"b\"", ';', true, false, {{"a", "b"}}},
      {"doubled quotes, line feed ends", "a;\"b\"\nc;\"d\"\n", ';', true, false, {{"a", "b"}, {"c", "d"}}},
      {"doubled quotes, line feed inside", "\"x\ny\";\"z\"\n", ';', true, false, {{"x\ny", "z"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.bytes, c.separator, c.doubled, c.endsWithSeparator), c.records) << c.what;
    EXPECT_FALSE(failed) << c.what;
  }
}

TEST_F(CsvFile, UnclosedQuoteIsAFailureWithItsLine) {
  struct Case {
    const char* what;
    std::string bytes;
    bool doubled;
    Records records;
    int line;
  };
  const Case cases[] = {
      {"unclosed", "a;b\n\"never closed;x\n", false, {{"a", "b"}}, 2},
      {"unclosed, doubled quotes", "a;b\nc;d\n\"x;y\nz\n", true, {{"a", "b"}, {"c", "d"}}, 3},
      {"stray quote inside a field", "a;b\"c;d\ne;f\ng;h\n", true, {}, 1},
      {"after a record over two lines", "\"1\n2\";x\n3;\"4\n", false, {{"1\n2", "x"}}, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.bytes, ';', c.doubled), c.records) << c.what;
    EXPECT_TRUE(failed) << c.what;
    EXPECT_EQ(failedLine, c.line) << c.what;
  }
  // A record that waits for its separator at the end of the file is no failure.
  EXPECT_EQ(read("a;b;\n", ';', false, true), (Records{{"a", "b"}}));
  // With endsWithSeparator, "a;b\n" never completes a record, so nothing is returned and nothing
  // fails.
  EXPECT_EQ(read("a;b\n", ';', false, true), Records{});
  EXPECT_FALSE(failed);
  EXPECT_EQ(failedLine, 0);
}

TEST_F(CsvFile, ReadsWhatPythonWrites) {
  // The test is skipped when python3 is not on the path.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
  const Records rows = {{"plain", "with;separator", "say \"hi\""}, {"two\nlines", "", "end\"\"s"}, {"x", "y", "z"}};
  // The script writes the same rows twice, once with all fields quoted and LF endings and once
  // with minimal quoting and CRLF endings. Python doubles inner quotes, which is why the files are
  // read in doubled mode.
  const std::string py =
      "import csv, sys\n"
      "rows = [['plain', 'with;separator', 'say \"hi\"'], ['two\\nlines', '', 'end\"\"s'], ['x', 'y', 'z']]\n"
      "for name, quoting, end in (('lf.csv', csv.QUOTE_ALL, '\\n'), ('crlf.csv', csv.QUOTE_MINIMAL, '\\r\\n')):\n"
      "    with open(sys.argv[1] + '/' + name, 'w', newline='') as f:\n"
      "        csv.writer(f, delimiter=';', quoting=quoting, lineterminator=end).writerows(rows)\n";
  dir.put("write.py", py);
  ASSERT_EQ(std::system(("python3 '" + dir.host("write.py") + "' '" + dir.path().string() + "'").c_str()), 0);
  for (const char* name : {"lf.csv", "crlf.csv"}) {
    EXPECT_EQ(read(dir.get(name), ';', true), rows) << name;
    EXPECT_FALSE(failed) << name;
  }
}

TEST_F(CsvFile, OverlongLinesAreAnError) {
  const std::string fits(Csv_File::kLineBuffer - 1, 'x');
  // kLineBuffer - 1 characters plus the line feed still fit.
  EXPECT_EQ(read("a\n" + fits + "\nb\n", ';', false), (Records{{"a"}, {fits}, {"b"}}));
  EXPECT_FALSE(failed);
  const std::string tooLong(Csv_File::kLineBuffer + 10, 'y');
  // Reading stops at the overlong line, so only the record before it comes back.
  EXPECT_EQ(read("a\n" + tooLong + "\nb\n", ';', false), (Records{{"a"}}));
  EXPECT_TRUE(failed);
  // A record continued over lines that fill the buffer.
  const std::string half(Csv_File::kLineBuffer / 2, 'z');
  // Three half-buffer lines of one quoted record together overflow the buffer, so the record
  // fails.
  EXPECT_EQ(read("\"" + half + "\n" + half + "\n" + half + "\"\n", ';', false), Records{});
  EXPECT_TRUE(failed);
  // The last line of the file exactly fills the buffer.
  const std::string exact(Csv_File::kLineBuffer, 'w');
  // A last line without a line feed may fill the buffer exactly.
  EXPECT_EQ(read(exact, ';', false), (Records{{exact}}));
  EXPECT_FALSE(failed);
}

TEST_F(CsvFile, OpenFailures) {
  Csv_File csv(';', false);
  EXPECT_FALSE(csv.open(dir.win("missing.csv").c_str()));
  // After a failed open, readRecord only reports false.
  EXPECT_FALSE(csv.readRecord());
  EXPECT_FALSE(csv.open(nullptr));
}

TEST(CsvLine, TypedFields) {
  Csv_File csv(';', false);
  csv.setLine("12;1,5;x;-3.25");
  EXPECT_EQ(csv.count(), 4);
  EXPECT_EQ(csv.fieldInt(0, -1), 12);
  // fieldInt falls back to the given default for text that is not a number and for an index past
  // the last field.
  EXPECT_EQ(csv.fieldInt(2, -1), -1);
  EXPECT_EQ(csv.fieldInt(9, -1), -1);
  // The comma in "1,5" is read as a decimal point.
  EXPECT_DOUBLE_EQ(csv.fieldDouble(1, 0), 1.5);
  EXPECT_DOUBLE_EQ(csv.fieldDouble(3, 0), -3.25);
  EXPECT_DOUBLE_EQ(csv.fieldDouble(2, 7), 7);
  // An index equal to count() gives nullptr.
  EXPECT_EQ(csv.field(4), nullptr);
  const std::string huge(Csv_File::kLineBuffer + 100, 'q');
  csv.setLine(huge.c_str());
  // An overlong line is cut to kLineBuffer characters.
  EXPECT_EQ(std::strlen(csv.field(0)), static_cast<std::size_t>(Csv_File::kLineBuffer));
}

TEST(CsvLine, OpenQuoteRules) {
  struct Case {
    const char* text;
    bool doubled, open;
  };
  // hasOpenQuote reports whether the text ends inside a quoted field. Quotes toggle, so "\"a\"\"b"
  // stays open in both modes. In doubled mode a quote followed by 'b' does not close the field.
  // Without doubled mode, a backslash escapes the closing quote.
  for (const Case& c : {Case{"\"a", false, true}, Case{"\"a\"", false, false}, Case{"\"a\"\"b", false, true},
                        Case{"\"a\"\"b", true, true}, Case{"\"a\";b", true, false}, Case{"\"a\"\r\n", true, false},
                        Case{"\"a\"\n", true, false}, Case{"\"a\"b\n", true, true},
                        Case{"\"a\\\"", false, true}}) {
    Csv_File csv(';', c.doubled);
    std::string t = c.text;
    EXPECT_EQ(csv.hasOpenQuote(t.data()), c.open) << c.text << " doubled " << c.doubled;
  }
  Csv_File csv(';', false);
  // Trailing blanks and the line end are ignored when looking for the final separator.
  EXPECT_TRUE(csv.endsWithSeparatorChar("a; \r\n", 5));
  EXPECT_FALSE(csv.endsWithSeparatorChar("a;b", 3));
  char t[] = "ab\r\n";
  int n = 4;
  // cutLineEnd strips "\r\n" and updates the length through its reference, here from 4 to 2.
  Csv_File::cutLineEnd(t, n);
  EXPECT_EQ(n, 2);
  EXPECT_STREQ(t, "ab");
}

// Builds the string from length rather than from a terminator, so zero bytes are kept.
std::string bufferText(const MxBuff& b) { return std::string(reinterpret_cast<const char*>(b.data), static_cast<std::size_t>(b.length)); }

TEST(Base64, EveryLengthModuloThree) {
  struct Case {
    std::string bytes, encoded;
  };
  // Lengths 0 to 6 cover two, one and no padding characters. The last case checks high bytes and a
  // zero byte.
  for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg=="},
                        Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}, Case{std::string("\xFF\xFE\x00", 3), "//4A"}}) {
    std::unique_ptr<MxBuff> e(encodeBase64(c.bytes.data(), static_cast<int>(c.bytes.size())));
    EXPECT_EQ(bufferText(*e), c.encoded) << c.bytes;
    std::unique_ptr<MxBuff> d(decodeBase64(c.encoded.data(), static_cast<int>(c.encoded.size())));
    EXPECT_EQ(bufferText(*d), c.bytes) << c.encoded;
  }
}

TEST(Base64, DecodeStops) {
  struct Case {
    std::string encoded;
    int count;
    std::string bytes;
  };
  // count limits how much input is read. Decoding stops at a character outside the alphabet, such
  // as '\n' or '#', and at padding. A trailing pair yields one byte ("Ym" gives "b"), while a
  // single leftover character yields nothing.
  for (const Case& c : {Case{"Zm9v\nYmFy", 9, "foo"}, Case{"Zm9vYmFy", 4, "foo"}, Case{"Zm9vYm", 6, "foob"},
                        Case{"Zm9vY", 5, "foo"}, Case{"Zg==Zm9v", 8, "f"}, Case{"Zm#9v", 5, "f"}, Case{"Z", 1, ""}}) {
    std::unique_ptr<MxBuff> d(decodeBase64(c.encoded.data(), c.count));
    EXPECT_EQ(bufferText(*d), c.bytes) << c.encoded;
  }
  std::unique_ptr<MxBuff> none(decodeBase64(nullptr, 4));
  // A null input gives an empty buffer, not a null pointer.
  EXPECT_EQ(none->length, 0);
}

TEST(PointerQueueTest, CapacityTwo) {
  for (bool locked : {false, true}) {
    PointerQueue q;
    q.init(2, locked);
    int a = 1, b = 2, c = 3;
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.push(&a));
    EXPECT_TRUE(q.push(&b));
    EXPECT_TRUE(q.isFull());
    // A full queue refuses the push rather than overwriting.
    EXPECT_FALSE(q.push(&c));
    EXPECT_EQ(q.pop(), &a);
    EXPECT_TRUE(q.push(nullptr));
    EXPECT_EQ(q.pop(), &b);
    // A stored nullptr pops the same way as an empty queue, so the two cannot be told apart.
    EXPECT_EQ(q.pop(), nullptr);
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(q.pop(), nullptr);
    EXPECT_FALSE(q.isStopped());
    // stop only sets the stopped state; destroy is still needed after init.
    q.stop();
    EXPECT_TRUE(q.isStopped());
    q.destroy();
  }
}

TEST(PointerQueueTest, SharedBetweenThreads) {
  PointerQueue q;
  q.init(8, true);
  constexpr int kItems = 20000;
  std::vector<int> items(kItems);
  std::atomic<long> sum{0};
  // The consumer spins on pop, and a null result means the queue is empty, since nothing pushed
  // here is null.
  std::thread consumer([&] {
    int got = 0;
    while (got < kItems) {
      if (void* p = q.pop()) {
        sum += *static_cast<int*>(p);
        ++got;
      }
    }
  });
  for (int i = 0; i < kItems; ++i) {
    items[static_cast<std::size_t>(i)] = i;
    // The producer spins while the eight-slot queue is full.
    while (!q.push(&items[static_cast<std::size_t>(i)])) {
    }
  }
  consumer.join();
  // The values 0 to 19999 sum to 20000 * 19999 / 2 = 199990000. join comes first, so items
  // outlives both threads.
  EXPECT_EQ(sum, static_cast<long>(kItems) * (kItems - 1) / 2);
  q.destroy();
}

}  // namespace
