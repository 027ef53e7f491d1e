#include "model/property_iterator.h"

#include "shell/viewer_functions.h"

namespace property {

void FastIterator::load(viewer::ObjectId id) {
  objectId_ = id;
  count_ = 0;
  index_ = 0;
  currentSet_ = nullptr;
  int n = viewer::get_object_properties(pluginId_, id, 0, records_.data(), static_cast<int>(records_.size()));
  // An answer that fills the buffer, or claims more than it holds, asks for the full count.
  if (n >= 0 && static_cast<std::size_t>(n) >= records_.size()) {
    n = viewer::get_object_properties(pluginId_, id, 0, nullptr, 0);
    records_.assign(n > 0 ? static_cast<std::size_t>(n) : 0, viewer::PropertySetData{});
    if (n > 0) n = viewer::get_object_properties(pluginId_, id, 0, records_.data(), static_cast<int>(records_.size()));
  }
  // The viewer's answer never reaches past the buffer it was given.
  std::size_t filled = n <= 0 ? 0 : static_cast<std::size_t>(n);
  count_ = static_cast<std::uint32_t>(filled < records_.size() ? filled : records_.size());
}

void FastIterator::first() {
  index_ = 0;
  currentSet_ = nullptr;
  if (count_ > 0 && records_[0].kind == 1) currentSet_ = records_[0].name;
  if (index_ < count_ && records_[index_].kind != 0) next();
}

void FastIterator::next() {
  do {
    ++index_;
    if (index_ < count_ && records_[index_].kind == 1) currentSet_ = records_[index_].name;
  } while (index_ < count_ && records_[index_].kind != 0);
}

}  // namespace property
