// The viewer function table against the fake viewer of this program, which exports only some
// of the names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fake_viewer.h"
#include "shell/viewer_functions.h"

namespace {

// SetUp binds both groups of functions and only then resets the fake, so each test starts with the
// table bound and with the fake's scripted answers and call log fresh.
class ViewerFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    bind_host_functions();
    bind_extra_host_functions();
    fake::reset();
  }
  // The fake's shared viewer: tests script its answers (objectCount, objectCountLater,
  // propertyRecords) and check its log of calls.
  fake::Viewer& host = fake::host();
};

TEST_F(ViewerFunctions, TableHoldsEveryNameOnce) {
  // With 293 slots and extras starting at 290, the extra group is slots 290, 291 and 292.
  EXPECT_EQ(viewer::slot::count, 293);
  EXPECT_EQ(viewer::slot::firstExtra, 290);
  std::set<std::string> names;
  for (int i = 0; i < viewer::slot::count; ++i) names.insert(viewer::functionName(i));
  // The set has as many names as there are slots only if no name appears twice.
  EXPECT_EQ(names.size(), 293u);
  EXPECT_STREQ(viewer::functionName(viewer::slot::add_del_or_change_property), "add_del_or_change_property");
  EXPECT_STREQ(viewer::functionName(viewer::slot::get_properties3), "get_properties3");
  // One past the last slot gives no name.
  EXPECT_EQ(viewer::functionName(293), nullptr);
}

TEST_F(ViewerFunctions, BindsWhatTheViewerExportsAndNothingElse) {
  EXPECT_TRUE(viewer::isBound(viewer::slot::get_all_objects));
  EXPECT_TRUE(viewer::isBound(viewer::slot::on_plugin_message));
  EXPECT_FALSE(viewer::isBound(viewer::slot::get_volume));
  EXPECT_FALSE(viewer::isBound(viewer::slot::add_del_or_change_property));
  EXPECT_FALSE(viewer::isBound(viewer::slot::set_color));
}

// Binding again must leave every slot's bound state as it was and must not call the viewer, so the
// log stays empty.
TEST_F(ViewerFunctions, SecondBindingChangesNothing) {
  std::vector<bool> before;
  for (int i = 0; i < viewer::slot::count; ++i) before.push_back(viewer::isBound(i));
  bind_host_functions();
  bind_extra_host_functions();
  for (int i = 0; i < viewer::slot::count; ++i) EXPECT_EQ(viewer::isBound(i), before[i]) << viewer::functionName(i);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(ViewerFunctions, ForwardsArgumentsUnchangedAndAnswersTheViewersResult) {
  viewer::ObjectId ids[3];
  // The viewer's pointer arguments are logged as "buffer", the others by value, so the log shows
  // each argument reaching the fake unchanged.
  EXPECT_EQ(viewer::get_childs(7, 55, ids, 3), 0);
  EXPECT_EQ(viewer::get_all_objects_id(7), 1001u);
  EXPECT_EQ(host.log, (std::vector<std::string>{"get_childs 7 55 buffer 3", "get_all_objects_id 7"}));
}

// Each unbound wrapper answers the zero of its return type (0.0, false, nullptr, 0), calls
// nothing, and viewerText turns the null path into an empty String.
TEST_F(ViewerFunctions, MissingFunctionDoesNothingAndAnswersZero) {
  viewer::PropertyOperation operation{};
  viewer::PropertyOperationValue value{};
  std::uint8_t pixels[12] = {};
  EXPECT_EQ(viewer::get_volume(7, 12), 0.0);
  EXPECT_FALSE(viewer::render_screenshot(7, 2, 2, pixels));
  EXPECT_EQ(viewer::get_loaded_ifc_path(7), nullptr);
  EXPECT_EQ(viewer::get_current_product(7), 0u);
  EXPECT_EQ(viewer::add_del_or_change_property(7, &operation, &value), 0);
  viewer::invalidate(7);
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(viewer::viewerText(viewer::get_loaded_ifc_path(7)), String());
}

// readCountFirst asks with null and 0 for a count, then asks once more with a list of that size.
// For {5, 8}, the list is sized 5 and the later answer of 8 does not change it. For 0 or -3, no
// second call is made and the list ends empty.
TEST_F(ViewerFunctions, CountFirstSizesTheListByTheFirstAnswer) {
  struct Case {
    int first, later;
    std::size_t size;
    std::size_t calls;
  } cases[] = {{5, -1, 5, 2}, {0, -1, 0, 1}, {5, 8, 5, 2}, {5, 2, 5, 2}, {-3, -1, 0, 1}};
  for (const Case& c : cases) {
    fake::reset();
    host.objectCount = c.first;
    host.objectCountLater = c.later;
    // The list starts with two old entries, so each case shows they are replaced, even when the
    // size becomes 0.
    std::vector<viewer::ObjectId> ids{9, 9};
    viewer::readCountFirst(ids, [](viewer::ObjectId* b, int n) { return viewer::get_all_objects(7, b, n); });
    EXPECT_EQ(ids.size(), c.size) << c.first << "/" << c.later;
    EXPECT_EQ(host.log.size(), c.calls) << c.first << "/" << c.later;
    EXPECT_EQ(host.log[0], "get_all_objects 7 null 0");
    if (c.size) {
      EXPECT_EQ(host.log[1], "get_all_objects 7 buffer " + std::to_string(c.size));
      EXPECT_EQ(ids[0], 500u);
    }
  }
}

// readBufferFirst first tries the buffer as given (1000). 999 records fit in one call. An answer
// equal to the capacity, as with 1000, leads to a count query (null, 0) and a refill. 2500 records
// grow the buffer to 2500.
TEST_F(ViewerFunctions, BufferFirstDeliversEveryRecord) {
  struct Case {
    int records;
    std::size_t calls;
    std::size_t buffer;
  } cases[] = {{999, 1, 1000}, {1000, 3, 1000}, {2500, 3, 2500}, {0, 1, 1000}};
  for (const Case& c : cases) {
    fake::reset();
    host.propertyRecords = c.records;
    std::vector<viewer::PropertySetData> buffer(1000);
    std::size_t n = viewer::readBufferFirst(
        buffer, [](viewer::PropertySetData* b, int cap) { return viewer::get_object_properties(7, 3, 0, b, cap); });
    EXPECT_EQ(n, static_cast<std::size_t>(c.records)) << c.records;
    EXPECT_EQ(host.log.size(), c.calls) << c.records;
    EXPECT_EQ(buffer.size(), c.buffer) << c.records;
    EXPECT_EQ(host.log[0], "get_object_properties 7 3 0 buffer 1000");
    if (c.calls == 3) {
      EXPECT_EQ(host.log[1], "get_object_properties 7 3 0 null 0");
      EXPECT_EQ(host.log[2], "get_object_properties 7 3 0 buffer " + std::to_string(c.buffer));
    }
    // The fake gives record i the number i, so this shows every record arrived in order, including
    // after regrowth.
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(buffer[i].number, static_cast<double>(i)) << c.records;
  }
}

// A buffer grown by one read stays at 2500 for the next read, which uses its full capacity in a
// single call.
TEST_F(ViewerFunctions, BufferFirstKeepsAGrownBuffer) {
  std::vector<viewer::PropertySetData> buffer(1000);
  auto read = [&] {
    return viewer::readBufferFirst(
        buffer, [](viewer::PropertySetData* b, int cap) { return viewer::get_object_properties(7, 3, 0, b, cap); });
  };
  host.propertyRecords = 2500;
  EXPECT_EQ(read(), 2500u);
  host.log.clear();
  host.propertyRecords = 10;
  EXPECT_EQ(read(), 10u);
  EXPECT_EQ(host.log, std::vector<std::string>{"get_object_properties 7 3 0 buffer 2500"});
  EXPECT_EQ(buffer.size(), 2500u);
}

}  // namespace
