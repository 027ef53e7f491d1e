#include "xlsx_strings.h"

#include <algorithm>
#include <limits>

#include "xlsx_text.h"
#include "xlsx_xml.h"
#include "xlsx_zip.h"

namespace xlsx {

std::uint32_t StringPool::add(std::string_view utf8) {
  appendXString(chars_, utf8);
  if (chars_.size() >= std::numeric_limits<std::uint32_t>::max() ||
      starts_.size() >= std::numeric_limits<std::uint32_t>::max())
    throw PackageError{"the workbook holds too much text"};
  starts_.push_back(static_cast<std::uint32_t>(chars_.size()));
  return count() - 1;
}

namespace {

// <sst><si><t>text</t></si><si><r><rPr/><t>ri</t></r><r><t>ch</t></r><rPh><t>..</t></rPh></si>
class SharedStringsHandler : public XmlHandler {
 public:
  explicit SharedStringsHandler(StringPool& pool) : pool_(pool) {}

  void start(std::string_view name, const char** attrs) override {
    ++depth_;
    if (depth_ == 1) {
      if (name != "sst") throw PackageError{"the shared strings part has no string table"};
      std::uint32_t n;
      if (const char* c = attribute(attrs, "uniqueCount"); c && parseUnsigned(c, n))
        pool_.reserve(std::min<std::uint32_t>(n, 1u << 20));
    } else if (depth_ == 2 && name == "si") {
      inItem_ = true;
      text_.clear();
    } else if (inItem_ && name == "rPh" && phonetic_ == 0) {
      phonetic_ = depth_;
    } else if (inItem_ && phonetic_ == 0 && name == "t" && (depth_ == 3 || (depth_ == 4 && inRun_))) {
      inText_ = true;
    } else if (inItem_ && depth_ == 3 && name == "r") {
      inRun_ = true;
    }
  }

  void end(std::string_view name) override {
    if (inText_ && name == "t") inText_ = false;
    if (phonetic_ == depth_) phonetic_ = 0;
    if (depth_ == 3 && name == "r") inRun_ = false;
    if (depth_ == 2 && inItem_) {
      pool_.add(text_);
      inItem_ = false;
    }
    --depth_;
  }

  void text(std::string_view s) override {
    if (inText_) text_.append(s);
  }

 private:
  StringPool& pool_;
  int depth_ = 0;
  int phonetic_ = 0;  // depth of the open rPh, 0 when none
  bool inItem_ = false, inRun_ = false, inText_ = false;
  std::string text_;
};

}  // namespace

void readSharedStrings(const ZipArchive& zip, const std::string& part, StringPool& pool) {
  SharedStringsHandler h(pool);
  parseXmlPart(zip, part, h);
}

}  // namespace xlsx
