// A viewer that answers more records than the buffer it was given: the readers never go past
// the buffer. The viewer's functions are this program's own, found by name as the plug-in binds
// them.
#include <gtest/gtest.h>

#include <windows.h>

#include "model/info.h"
#include "model/property_iterator.h"
#include "shell/viewer_functions.h"

namespace {

using viewer::ObjectId;

const char16_t kName[] = u"p";

}  // namespace

extern "C" {
// Fills what fits and answers ten more than that; without a buffer, 1005.
DLLEXPORT int WINAPI get_object_properties(int, ObjectId, int, viewer::PropertySetData* records, int capacity) {
  if (!records) return 1005;
  for (int i = 0; i < capacity; ++i) {
    records[i] = viewer::PropertySetData{};
    records[i].name = kName;
  }
  return capacity + 10;
}
// Three ids by count, ten when filling.
DLLEXPORT int WINAPI get_all_objects(int, ObjectId* ids, int capacity) {
  if (!ids) return 3;
  for (int i = 0; i < capacity; ++i) ids[i] = static_cast<ObjectId>(i + 1);
  return 10;
}
}

namespace {

TEST(OverlongAnswer, CountsStayWithinTheBuffer) {
  bind_host_functions();
  property::FastIterator it(1);
  it.load(5);
  EXPECT_EQ(it.capacity(), 1005u);
  EXPECT_EQ(it.count(), 1005u);
  std::size_t walked = 0;
  for (it.first(); !it.atEnd(); it.next()) ++walked;
  EXPECT_EQ(walked, 1005u);

  objects::Info info;
  info.reset();
  EXPECT_EQ(info.objectIds.size(), 3u);
}

}  // namespace
