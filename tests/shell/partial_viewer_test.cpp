// The forwarding functions against a viewer that lacks some of its functions (lumora_partial):
// each missing one does nothing and answers its zero value, while the viewer's other functions
// answer as usual.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <winsim.h>

#include "lumora_exports.h"
#include "lumora_sim.h"
#include "shell/viewer_functions.h"

namespace {

// Plugin id used for every forwarded call in this file.
constexpr int kPlugin = 1;

// Do-nothing handler that exists only to be registered.
void CALLBACK noEvent() {}

// Each test gets a fresh simulator and viewer, both function tables bound against it, and a model
// with objects 2 and 3, both selected and 2 current. TearDown resets in the reverse order.
class PartialViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the directory name keeps test processes running at the same time apart.
    dir_ = std::filesystem::temp_directory_path() / ("shell-partial-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    winsim::setProfileDir((dir_ / "profile").string());
    winsim::reset();
    lumora::viewer().reset();
    // Binding happens after the viewer reset so the table reflects this viewer's exports.
    bind_host_functions();
    bind_extra_host_functions();
    std::string model = (dir_ / "m.model.json").string();
    std::ofstream(model) << R"({"objects": [
      {"id": 2, "entity": "IfcWall", "name": "W", "volume": 2.5, "box": {"min": [0, 0, 0], "max": [1, 1, 1]}},
      {"id": 3, "entity": "IfcSlab", "name": "S", "volume": 4}]})";
    lumora::viewer().openModel(model);
    lumora::viewer().userSelect({2, 3});
    lumora::viewer().userSetCurrent(2);
  }
  void TearDown() override {
    lumora::viewer().reset();
    winsim::reset();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// Splits the comma-separated list at each comma with no trimming, so the names only match if they
// are listed without spaces.
std::set<std::string> omitted() {
  std::set<std::string> names;
  std::stringstream list(LUMORA_OMITTED_FUNCTIONS);
  for (std::string name; std::getline(list, name, ',');) names.insert(name);
  return names;
}

// Each name the viewer exports is looked up among the table's slots. A name with no matching slot
// stays unbound.
TEST_F(PartialViewer, OnlyTheOmittedNamesAreUnboundAmongTheViewersFunctions) {
  const std::set<std::string> missing = omitted();
  for (const auto& name : lumora::viewerFunctionNames()) {
    bool bound = false;
    for (int i = 0; i < viewer::slot::count; ++i)
      if (name == viewer::functionName(i)) bound = viewer::isBound(i);
    EXPECT_EQ(bound, missing.count(name) == 0) << name;
  }
}

// The listed functions are ones this viewer lacks; each forwarder must return its zero value,
// whether 0, 0.0, false or nullptr.
TEST_F(PartialViewer, MissingFunctionsAnswerZeroAndDoNothing) {
  viewer::PropertyOperation op{};
  viewer::PropertyOperationValue value{};
  struct Case {
    const char* name;
    std::function<bool()> answersZero;
  } cases[] = {
      {"get_current_product", [] { return viewer::get_current_product(kPlugin) == 0; }},
      {"get_selected", [] { return viewer::get_selected(kPlugin, nullptr, 0) == 0; }},
      {"first_geometry", [] { return !viewer::first_geometry(kPlugin, 2); }},
      {"get_volume", [] { return viewer::get_volume(kPlugin, 2) == 0.0; }},
      {"get_text", [] { return viewer::get_text(kPlugin, "ribbon_group") == nullptr; }},
      {"message_box", [] { return viewer::message_box(kPlugin, u"C", u"T", 64) == 0; }},
      {"add_del_or_change_property", [&] { return viewer::add_del_or_change_property(kPlugin, &op, &value) == 0; }},
      {"begin_write_lmf_v2", [] { return !viewer::begin_write_lmf_v2(kPlugin, u"x.xml"); }},
  };
  // Starts with an empty log so the emptiness check below covers only these cases and the
  // context-menu registration.
  lumora::viewer().clearCalls();
  for (const Case& c : cases) EXPECT_TRUE(c.answersZero()) << c.name;
  // Registering through a missing function records nothing with the viewer.
  viewer::on_context_menu(kPlugin, &noEvent);
  EXPECT_EQ(lumora::viewer().registrations(lumora::Event::ContextMenu), 0u);
  EXPECT_TRUE(lumora::viewer().calls().empty()) << "a missing function reaches nothing of the viewer";
  EXPECT_TRUE(winsim::shownLog().empty()) << "no message box was shown";

  // The viewer's other functions answer as usual.
  EXPECT_EQ(viewer::get_all_objects_id(kPlugin), lumora::kWholeModelId);
  // At least the two model objects; the whole model has exactly 2 children.
  EXPECT_GE(viewer::get_all_objects(kPlugin, nullptr, 0), 2);
  EXPECT_EQ(viewer::get_childs(kPlugin, lumora::kWholeModelId, nullptr, 0), 2);
  // A function that is bound records exactly one registration.
  viewer::on_selection_change(kPlugin, &noEvent);
  EXPECT_EQ(lumora::viewer().registrations(lumora::Event::SelectionChange), 1u);
}

}  // namespace
