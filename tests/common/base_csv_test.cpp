/*
 * Checks how Csv_Buffer splits one line in place into fields. split() copies a line, splits the
 * copy and collects each field by index up to count(). The table covers quoting, doubled quotes,
 * backslash escapes and the field mark; other cases cover a ';' separator and a null line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/csv.h"

namespace {

std::vector<std::string> split(const std::string& line, char sep = ',') {
  Csv_Buffer csv(sep);
  // split writes into the buffer it is given, so it works on this copy rather than on the caller's
  // text.
  std::string buf = line;
  csv.split(buf.data());
  std::vector<std::string> out;
  for (int i = 0; i < csv.count(); ++i) out.push_back(csv.field(i));
  return out;
}

TEST(Csv, SplitsQuotesAndEscapes) {
  using V = std::vector<std::string>;
  struct Case { const char* line; V fields; } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a,b,", {"a", "b"}},
      {"", {}},
      {"\"x,y\",z", {"x,y", "z"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"a\\,b,c", {"a,b", "c"}},
      {"a\xba" "b", {"a", "b"}},  // the field mark splits like the separator
      {"\"", {"\""}},
      {"wsNormal, wsMaximized", {"wsNormal", " wsMaximized"}},
      {"a\\b,c", {"a\\b", "c"}},  // a backslash elsewhere stays
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.line), c.fields) << c.line;
  // Under ';' the comma is plain text inside a field.
  EXPECT_EQ(split("a;b,c", ';'), (V{"a", "b,c"}));
  Csv_Buffer csv(',');
  csv.split(nullptr);
  EXPECT_EQ(csv.count(), 0);
  // A null line gives no fields, and asking for a field past count() gives null.
  EXPECT_EQ(csv.field(0), nullptr);
}

}  // namespace
