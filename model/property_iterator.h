// Reads one object's property records from the viewer into a buffer that is reused from object
// to object: set headers, each followed by the properties of that set.
#pragma once
#include <cstdint>
#include <vector>

#include <System.hpp>

#include "model/value.h"
#include "shell/viewer_records.h"

namespace property {

using objects::ValueConverter;

class FastIterator {
 public:
  static constexpr std::size_t kInitialRecords = 1000;

  explicit FastIterator(int pluginId = 0) : records_(kInitialRecords), pluginId_(pluginId) {}

  void setPluginId(int pluginId) { pluginId_ = pluginId; }
  // Buffer first: one call with the buffer; when the answer fills it, the count, a buffer of
  // exactly that size and, unless it is 0, a second fill. The buffer keeps its size for the next
  // object; the count never reaches past it.
  void load(viewer::ObjectId id);
  void first();
  void next();
  bool atEnd() const { return index_ >= count_; }
  const viewer::PropertySetData& current() const { return records_[index_]; }
  // The name of the set the current property belongs to (empty before any header).
  String currentSet() const { return String(currentSet_); }
  const WCHAR* currentSetName() const { return currentSet_ ? currentSet_ : u""; }
  std::size_t capacity() const { return records_.size(); }
  std::size_t count() const { return count_; }
  const ValueConverter& converter() const { return converter_; }

 private:
  ValueConverter converter_;
  const WCHAR* currentSet_ = nullptr;
  std::vector<viewer::PropertySetData> records_;
  std::uint32_t count_ = 0;
  std::uint32_t index_ = 0;
  int pluginId_;
  viewer::ObjectId objectId_ = 0;
};

}  // namespace property
