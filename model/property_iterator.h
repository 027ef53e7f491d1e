// Reads one object's property records from the viewer into a buffer that is reused from object
// to object: set headers, each followed by the properties of that set.
#pragma once
#include <vector>

#include <System.hpp>

#include "shell/viewer_records.h"

namespace property {

class FastIterator {
 public:
  static constexpr std::size_t kInitialRecords = 1000;

  explicit FastIterator(int pluginId = 0) : pluginId_(pluginId), records_(kInitialRecords) {}

  void setPluginId(int pluginId) { pluginId_ = pluginId; }
  // Buffer first: one call with the buffer; when the answer fills it, the count, a buffer of
  // that size and a second fill.
  void load(viewer::ObjectId id);
  void first();
  void next();
  bool atEnd() const { return index_ >= count_; }
  const viewer::PropertySetData& current() const { return records_[index_]; }
  // The name of the set the current property belongs to (empty before any header).
  String currentSet() const { return String(currentSet_); }
  std::size_t capacity() const { return records_.size(); }

 private:
  int pluginId_;
  viewer::ObjectId objectId_ = 0;
  std::vector<viewer::PropertySetData> records_;
  std::size_t count_ = 0;
  std::size_t index_ = 0;
  const WCHAR* currentSet_ = nullptr;
};

}  // namespace property
