// pickColor through the scripted colour dialog: the starting colour, the byte order both ways,
// the custom colours copied in and back only on confirmation, and the owner.
#include <gtest/gtest.h>

#include <Forms.hpp>
#include <vclsim.h>
#include <winsim.h>

#include <memory>

#include "selection/pick_color.h"

namespace {

// Both simulators are reset before and after each test, so queued answers and the shown-dialog log
// never carry over between tests.
class PickColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsim::reset();
    vclsim::reset();
  }
  void TearDown() override {
    vclsim::reset();
    winsim::reset();
  }
  // The most recently shown dialog; the log must not be empty when this is called.
  static const winsim::Shown& lastDialog() { return winsim::shownLog().back(); }
};

// With no queued answer, the dialog is logged as answered 2, which pickColor reports as false. A
// zero colour starts the dialog at FF808080, and each custom colour follows the colour after a
// '|'.
TEST_F(PickColorTest, NoColourStartsAtOpaqueGreyAndCancelLeavesEverything) {
  std::uint32_t c = 0;
  TStringList custom;
  custom.Add(u"ColorA=FF0000");
  EXPECT_FALSE(pickColor(c, &custom, nullptr));
  EXPECT_EQ(c, 0u);
  EXPECT_EQ(lastDialog().text, u"FF808080|ColorA=FF0000");
  EXPECT_EQ(lastDialog().answer, 2);
  winsim::pushAnswer("TdxColorDialog", {2, u"FF112233|gone"});
  EXPECT_FALSE(pickColor(c, &custom, nullptr));
  EXPECT_EQ(custom.Count, 1);
}

TEST_F(PickColorTest, ConfirmedColourComesBackAsRgbaBytes) {
  std::uint32_t c = 0x80332211u;  // R 0x11, G 0x22, B 0x33, A 0x80
  winsim::pushAnswer("TdxColorDialog", {1, u"40AABBCC"});
  EXPECT_TRUE(pickColor(c, nullptr, nullptr));
  EXPECT_EQ(lastDialog().text, u"80112233") << "the dialog starts at the colour, as alpha, red, green, blue";
  // The reply 40AABBCC is alpha 40, red AA, green BB and blue CC, stored back with red in the low
  // byte as 0x40CCBBAA.
  EXPECT_EQ(c, 0x40CCBBAAu);
}

TEST_F(PickColorTest, CustomColoursAreCopiedBackOnConfirmation) {
  std::uint32_t c = 0xFF0000FFu;
  TStringList custom;
  custom.Add(u"ColorA=FF0000");
  winsim::pushAnswer("TdxColorDialog", {1, u"FF00FF00|ColorA=FF0000|ColorB=00FF00"});
  EXPECT_TRUE(pickColor(c, &custom, nullptr));
  ASSERT_EQ(custom.Count, 2);
  EXPECT_EQ(custom.Get(1), u"ColorB=00FF00");
}

// The shown dialog's recorded owner must be the parent form's window handle.
TEST_F(PickColorTest, TheDialogIsOwnedByTheParentsWindow) {
  std::unique_ptr<TForm, TObjectFree> owner(Construct<TForm>(nullptr));
  std::uint32_t c = 0xFF000000u;
  pickColor(c, nullptr, owner.get());
  EXPECT_EQ(lastDialog().owner, owner->Handle.get());
}

}  // namespace
