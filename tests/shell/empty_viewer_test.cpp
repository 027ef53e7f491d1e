// Against a viewer that exports none of the names: this program exports nothing, so every
// forwarding function does nothing and answers its zero value.
#include <gtest/gtest.h>

#include <type_traits>
#include <winsim.h>

#include "shell/plugin_base.h"
#include "shell/viewer_functions.h"

namespace {

template <class R, class... A>
void expectZero(const char* name, R (*f)(A...)) {
  // if constexpr keeps the `R answer` branch from being instantiated for void functions, where a
  // void variable would not compile; each argument is a value-initialized A, so pointers go in
  // null and numbers zero.
  if constexpr (std::is_void_v<R>) {
    f(A{}...);
  } else {
    R answer = f(A{}...);
    EXPECT_TRUE(answer == R{}) << name;
  }
}

// Both binders run first; the program exports none of the names, so no slot from 0 to slot::count
// - 1 may end up bound.
TEST(EmptyViewer, BindingFindsNothing) {
  bind_host_functions();
  bind_extra_host_functions();
  for (int i = 0; i < viewer::slot::count; ++i) EXPECT_FALSE(viewer::isBound(i)) << viewer::functionName(i);
}

TEST(EmptyViewer, EveryForwardingFunctionAnswersZero) {
  bind_host_functions();
  bind_extra_host_functions();
  int functions = 0;
// The two X-macro lists apply CHECK_ZERO to each forwarding function, ignoring its return type,
// parameters and arguments, and count them so the total of 92 changes when an entry is added to or
// dropped from either list.
#define CHECK_ZERO(R, name, params, args) \
  expectZero(#name, &viewer::name);       \
  ++functions;
  CARBONET_VIEWER_CALLED(CHECK_ZERO)
  CARBONET_VIEWER_EXTRA_CALLED(CHECK_ZERO)
#undef CHECK_ZERO
  EXPECT_EQ(functions, 92);
}

TEST(EmptyViewer, ListsAreEmptyAndTextsEmpty) {
  bind_host_functions();
  std::vector<viewer::Classification> list(3);
  // The vector starts with three elements; with nothing bound the helper leaves it empty rather
  // than keeping them.
  viewer::readCountFirst(list, [](viewer::Classification* b, int n) { return viewer::get_classifications(7, b, n); });
  EXPECT_TRUE(list.empty());
  std::vector<viewer::PropertySetData> buffer(1000);
  EXPECT_EQ(viewer::readBufferFirst(buffer,
                                    [](viewer::PropertySetData* b, int n) {
                                      return viewer::get_object_properties(7, 1, 0, b, n);
                                    }),
            0u);
  // The plug-in base built over the unbound functions gets an empty text and an all-objects id of
  // 0 after a model load.
  cpp::PluginBase base(winsim::fakeModule(u"C:\\x\\carbonet.dll"), u"carbonet.dll");
  base.onPluginLoad(7, 0, nullptr);
  EXPECT_EQ(base.getText("btn_import"), String());
  base.onModelLoad();
  EXPECT_EQ(base.allObjectsId, 0u);
}

}  // namespace
