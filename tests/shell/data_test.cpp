// What ships beside the library: the English language file covers every key the code asks the
// viewer to translate, and the button images are the PNGs the plug-in names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <winsim.h>

namespace fs = std::filesystem;

namespace {

// The shipped data folder is found from the source tree, not from the build output.
const fs::path kData = fs::path(CARBONET_SOURCE_DIR) / "data" / "carbonet_data";

std::string readFile(const fs::path& p) {
  // If the file cannot be opened, the result is empty, which the size assertions then catch.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The cast to unsigned char keeps isalnum defined for bytes above 127.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Keys passed as literals to the translation calls of the system's code: getText("key"),
// reportText("key"), titleRow("key", ...), translate(plugin, "key") and the viewer's get_text(id, "key").
void scanKeys(const std::string& text, std::map<std::string, std::string>& keys, const std::string& file) {
  for (const std::string name : {"getText", "reportText", "titleRow", "translate", "get_text"}) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      // A name preceded by an identifier character, as in mygetText, is part of another name and
      // is skipped.
      if (at > 0 && isNameChar(text[at - 1])) continue;
      std::size_t i = at + name.size();
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      // Requiring "(" after optional spaces rules out names like get_textual.
      if (i >= text.size() || text[i] != '(') continue;
      ++i;
      if (name != "getText" && name != "reportText" && name != "titleRow") {  // the key is the second argument
        // If a parenthesis comes before the first comma, as in get_text(f(x), ...), the first
        // argument is a call and the occurrence is skipped.
        std::size_t comma = text.find_first_of(",()", i);
        if (comma == std::string::npos || text[comma] != ',') continue;
        i = comma + 1;
      }
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      // Only a string literal right at the key position counts. getText(key) adds nothing.
      if (i >= text.size() || text[i] != '"') continue;
      std::size_t close = text.find('"', i + 1);
      if (close == std::string::npos) continue;
      // emplace keeps the first file that used a key, and that file is named in failure messages.
      keys.emplace(text.substr(i + 1, close - i - 1), file);
    }
  }
}

// Keys the forms give their controls as texts, which the forms translate when they are made:
// whole literals "text.Name" and "column.Name".
void scanFormKeys(const std::string& text, std::map<std::string, std::string>& keys, const std::string& file) {
  // The search for the next literal restarts after each closing quote, so that quote is never
  // taken as an opening one. A u prefix is passed over because only quotes are sought.
  for (std::size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open + 1)) {
    std::size_t close = text.find('"', open + 1);
    if (close == std::string::npos) return;
    std::string literal = text.substr(open + 1, close - open - 1);
    for (const std::string prefix : {"text.", "column."}) {
      // The prefix must be followed by at least one character. "text." and "context.No" are not
      // taken.
      if (literal.size() <= prefix.size() || literal.compare(0, prefix.size(), prefix) != 0) continue;
      bool name = true;
      // Every character after the prefix must be a name character, so "text.a b" is rejected.
      for (std::size_t i = prefix.size(); i < literal.size(); ++i) name = name && isNameChar(literal[i]);
      if (name) keys.emplace(literal, file);
    }
    open = close;
  }
}

// The common library's own rows: the enum names of localization.h and the keys of the table in
// localization.cpp, in the same order.
std::vector<std::pair<std::string, std::string>> libraryRows() {
  const std::string header = readFile(fs::path(CARBONET_SOURCE_DIR) / "common/base/localization.h");
  const std::string table = readFile(fs::path(CARBONET_SOURCE_DIR) / "common/base/localization.cpp");
  std::vector<std::string> names, keys;
  // Enum names are taken between the enum's brace and rowCount. Keys are taken from each "{\"" in
  // the table, and the two lists are paired by position.
  const std::size_t from = header.find("enum Row : int {"), to = header.find("rowCount", from);
  std::string name;
  for (std::size_t i = header.find('{', from) + 1; i < to; ++i) {
    if (isNameChar(header[i])) {
      name += header[i];
    } else if (!name.empty()) {
      names.push_back(name);
      name.clear();
    }
  }
  for (std::size_t at = table.find("{\""); at != std::string::npos; at = table.find("{\"", at + 1))
    keys.push_back(table.substr(at + 2, table.find('"', at + 2) - at - 2));
  std::vector<std::pair<std::string, std::string>> rows;
  // Pairing stops at the shorter list. The mismatch is reported by the expectation below.
  for (std::size_t i = 0; i < names.size() && i < keys.size(); ++i) rows.emplace_back(names[i], keys[i]);
  EXPECT_EQ(names.size(), keys.size()) << "the enum and the table differ";
  return rows;
}

// Keys the common library passes: a row named as loc::row (a row used as a base, loc::row + n,
// brings every row of its group, the key's part before the dot) and literal keys of localize("key", ...).
void scanLibraryKeys(const std::string& text, const std::vector<std::pair<std::string, std::string>>& rows,
                     std::map<std::string, std::string>& keys, const std::string& file) {
  for (std::size_t at = text.find("loc::"); at != std::string::npos; at = text.find("loc::", at + 1)) {
    std::size_t end = at + 5;
    while (end < text.size() && isNameChar(text[end])) ++end;
    const std::string name = text.substr(at + 5, end - at - 5);
    // A "+" after the row name, spaces allowed, marks the row as a base for offsets.
    std::size_t next = text.find_first_not_of(' ', end);
    const bool base = next != std::string::npos && text[next] == '+';
    for (const auto& [row, key] : rows) {
      if (row != name) continue;
      keys.emplace(key, file);
      if (!base) continue;
      // The group runs up to and including the first dot. For loc::day_mo + d it is "day.", which
      // brings day.mo and day.tu. A key with no dot gives an empty group, which takes every row.
      const std::string group = key.substr(0, key.find('.') + 1);
      for (const auto& other : rows)
        if (other.second.compare(0, group.size(), group) == 0) keys.emplace(other.second, file);
    }
  }
  for (std::size_t at = text.find("localize(\""); at != std::string::npos; at = text.find("localize(\"", at + 1)) {
    if (at > 0 && isNameChar(text[at - 1])) continue;
    // The index is that of the quote, since "localize(" is nine characters. unlocalize is skipped
    // by the check above.
    const std::size_t open = at + 9;
    keys.emplace(text.substr(open + 1, text.find('"', open + 1) - open - 1), file);
  }
}

std::map<std::string, std::string> keysUsedInCode() {
  std::map<std::string, std::string> keys;  // key -> a file that uses it
  const auto rows = libraryRows();
  // Missing folders are skipped. The gui files are also searched for form keys.
  for (const char* folder : {"shell", "common", "model", "selection", "exporter", "gui", "extras64"}) {
    fs::path root = fs::path(CARBONET_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h" && ext != ".hpp") continue;
      std::string text = readFile(entry.path()), file = fs::relative(entry.path(), CARBONET_SOURCE_DIR).string();
      scanKeys(text, keys, file);
      if (std::string(folder) == "gui") scanFormKeys(text, keys, file);
      // The localization files define the rows rather than use them, so they are left out of the
      // library scan.
      if (file.find("localization.") == std::string::npos) scanLibraryKeys(text, rows, keys, file);
    }
  }
  return keys;
}

TEST(LanguageFile, KeyScanFindsLiteralKeysOfTheTranslationCalls) {
  std::map<std::string, std::string> keys;
  scanKeys(R"(a = getText("one"); b = p->getText( "two" ); translate(this, "three"); viewer::get_text(id, "four");
              getText(key); mygetText("no"); get_text(f(x), "no2"); get_textual("no3"); reportText("five");
              titleRow("six", name);)",
           keys, "f");
  std::set<std::string> found;
  for (const auto& k : keys) found.insert(k.first);
  EXPECT_EQ(found, (std::set<std::string>{"five", "four", "one", "six", "three", "two"}));
  std::map<std::string, std::string> formKeys;
  scanFormKeys(R"(b->Caption = u"text.Insert"; addAction("text.MoveUp", 2); {"Value", u"column.Value", u"88"};
                  x = "text."; y = "text.a b"; z = "context.No"; w = "-";)",
               formKeys, "f");
  found.clear();
  for (const auto& k : formKeys) found.insert(k.first);
  EXPECT_EQ(found, (std::set<std::string>{"column.Value", "text.Insert", "text.MoveUp"}));
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"grid_print", "grid.print"}, {"day_mo", "day.mo"}, {"day_tu", "day.tu"}, {"month_may", "month.may"}};
  std::map<std::string, std::string> libraryKeys;
  scanLibraryKeys(R"(x = localizedText(loc::grid_print); y = text(loc::day_mo + d); z = localize("own.key", u"t");
                     w = unlocalize("no"); v = loc::rowCount;)",
                  rows, libraryKeys, "f");
  found.clear();
  for (const auto& k : libraryKeys) found.insert(k.first);
  EXPECT_EQ(found, (std::set<std::string>{"day.mo", "day.tu", "grid.print", "own.key"}));
}

TEST(LanguageFile, LinesAreSortedUniqueKeysWithTexts) {
  // The file is opened in binary mode so a carriage return would stay in the line and be caught.
  std::ifstream in(kData / "lang.en", std::ios::binary);
  ASSERT_TRUE(in) << "lang.en is missing";
  std::string line, previous;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
    ASSERT_FALSE(line.empty());
    ASSERT_NE(line.back(), '\r');
    auto eq = line.find('=');
    ASSERT_NE(eq, std::string::npos);
    // The line is split at its first '=', so a text may contain '=' itself.
    std::string key = line.substr(0, eq), text = line.substr(eq + 1);
    EXPECT_FALSE(key.empty());
    EXPECT_FALSE(text.empty());
    // The text must survive a round trip through UTF-16 unchanged to count as UTF-8.
    EXPECT_EQ(winsim::utf16ToUtf8(winsim::utf8ToUtf16(text)), text) << "not UTF-8";
    // Strictly ascending byte order also rules out duplicate keys.
    EXPECT_LT(previous, key) << "keys must be sorted and unique";
    previous = key;
  }
  EXPECT_GT(number, 0);
}

TEST(LanguageFile, EveryKeyTheCodeAsksForHasAText) {
  std::set<std::string> known;
  std::ifstream in(kData / "lang.en", std::ios::binary);
  // A line without '=' counts as a key in full.
  for (std::string line; std::getline(in, line);) known.insert(line.substr(0, line.find('=')));
  auto used = keysUsedInCode();
  // These three checks show that each kind of scan still finds keys, so an empty scan cannot pass
  // the loop below.
  EXPECT_TRUE(used.count("error.unexpected")) << "the scan finds the keys of the library entry";
  EXPECT_TRUE(used.count("check.dont_show_again")) << "the scan finds the common library's keys";
  EXPECT_TRUE(used.count("month.december")) << "and the rows of a group used as a base";
  for (const auto& [key, file] : used) EXPECT_TRUE(known.count(key)) << "\"" << key << "\" (" << file << ")";
}

std::uint32_t be32(const std::string& s, std::size_t at) {
  // This reads four bytes as a big-endian number, the way PNG stores widths and heights.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Each image is listed with the width and height it must have.
const std::pair<const char*, std::uint32_t> kImages[] = {
    {"import_32.png", 32}, {"import_16.png", 16}, {"measure_32.png", 32}, {"measure_16.png", 16},
    {"Moravel_16.png", 16}, {"report_32.png", 32}, {"report_16.png", 16}};

TEST(ButtonImages, ArePngsOfTheirSize) {
  for (const auto& [file, size] : kImages) {
    std::string png = readFile(kData / file);
    // The 8-byte signature and a complete IHDR chunk take 33 bytes, so anything shorter cannot
    // hold the fields read below.
    ASSERT_GT(png.size(), 33u) << file;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << file;
    // The IHDR type sits after the 4-byte chunk length. Width and height follow at bytes 16 and
    // 20.
    EXPECT_EQ(png.substr(12, 4), "IHDR") << file;
    EXPECT_EQ(be32(png, 16), size) << file;
    EXPECT_EQ(be32(png, 20), size) << file;
  }
}

#if !defined(__i386__)
// The committed images are what the generator draws (x87 arithmetic of the 32-bit build may round
// a sample differently, so the 64-bit build checks).
TEST(ButtonImages, AreWhatTheGeneratorDraws) {
  // The process id keeps the output folder of parallel runs apart.
  fs::path out = fs::temp_directory_path() / ("button-images-" + std::to_string(::getpid()));
  fs::create_directories(out);
  // The generator writes every image into the folder and must exit with 0.
  ASSERT_EQ(std::system((std::string(BUTTON_IMAGES_TOOL) + " " + out.string()).c_str()), 0);
  // Each committed image must match the drawn one byte for byte.
  for (const auto& [file, size] : kImages) EXPECT_EQ(readFile(out / file), readFile(kData / file)) << file;
  fs::remove_all(out);
}
#endif

}  // namespace
