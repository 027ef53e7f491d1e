/*
 * Checks whether an options file names an option. The file is chosen with setOptionsFile, and
 * isOptionAbsent is true only when a readable file lacks the option's name. The name matches
 * case-sensitively anywhere within a line, even after a comment sign or before a value, and across
 * block ends and zero bytes. It never matches across a line feed. A missing file, an unreadable
 * file and an empty path all count as naming the option. Each call reads the file afresh.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "shell/lm_options_manager.h"
#include "support/temp_dir.h"

namespace {

TEST(ViewerOptions, ProbeTable) {
  TempDir dir("lmoptions");
  // Option 1 is searched under the name "Unknown", as the optionName checks below confirm.
  struct Case { const char* what; const char* content; int option; bool absent; } cases[] = {
      {"missing file", nullptr, use_geometry_cache, false},
      {"empty file", "", use_geometry_cache, true},
      {"comment sign before the name", "#use_geometry_cache\n", use_geometry_cache, false},
      {"value 0 still names it", "a=1\nuse_geometry_cache=0\n", use_geometry_cache, false},
      {"last line without a line feed", "x\nuse_geometry_cache", use_geometry_cache, false},
      {"capital letters only", "USE_GEOMETRY_CACHE=1\n", use_geometry_cache, true},
      {"other options", "use_geometry\ncache\n", use_geometry_cache, true},
      {"unknown option searches Unknown", "Unknown\n", 1, false},
      {"unknown option absent", "use_geometry_cache\n", 1, true},
      {"carriage returns and a byte-order mark", "\xEF\xBB\xBFuse_geometry_cache=1\r\nlanguage=en\r\n", use_geometry_cache,
       false},
  };
  for (const auto& c : cases) {
    // Each case gets its own file, named by its index, so the missing-file case (main0.cfg, never
    // written) really has no file.
    std::string name = std::string("main") + std::to_string(&c - cases) + ".cfg";
    if (c.content) dir.put(name, c.content);
    Lmoptionsmanager::setOptionsFile(dir.win(name).c_str());
    EXPECT_EQ(Lmoptionsmanager::isOptionAbsent(c.option), c.absent) << c.what;
  }
  // The file is read in blocks: a name across a block's end, or on a line longer than a block,
  // is found; a zero byte in a line does not end it.
  const struct {
    std::string content;
    bool absent;
  } long_lines[] = {
      {std::string(4090, 'x') + "\nuse_geometry_cache=1\n", false},
      {std::string(10000, 'x') + "use_geometry_cache", false},
      {std::string("a\0b use_geometry_cache\n", 23), false},
      {std::string(10000, 'x') + "use_geometry\n_cache\n", true},
  };
  for (const auto& c : long_lines) {
    dir.put("long.cfg", c.content);
    Lmoptionsmanager::setOptionsFile(dir.win("long.cfg").c_str());
    EXPECT_EQ(Lmoptionsmanager::isOptionAbsent(use_geometry_cache), c.absent) << c.content.size();
  }
  EXPECT_STREQ(Lmoptionsmanager::optionName(1), "Unknown");
  EXPECT_STREQ(Lmoptionsmanager::optionName(0), "use_geometry_cache");

  // A file held exclusively by someone else cannot be read: taken as naming the option.
  dir.put("locked.cfg", "");
  // A share mode of 0 holds the file exclusively until CloseHandle. After the close, the same
  // empty file reads as absent, which shows the answer is not cached.
  HANDLE h = CreateFileW(dir.win("locked.cfg").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  Lmoptionsmanager::setOptionsFile(dir.win("locked.cfg").c_str());
  EXPECT_FALSE(Lmoptionsmanager::isOptionAbsent(use_geometry_cache));
  CloseHandle(h);
  EXPECT_TRUE(Lmoptionsmanager::isOptionAbsent(use_geometry_cache));
  // An empty path counts as naming the option, just as an unreadable file does.
  Lmoptionsmanager::setOptionsFile(String());
  EXPECT_FALSE(Lmoptionsmanager::isOptionAbsent(use_geometry_cache));
}

}  // namespace
