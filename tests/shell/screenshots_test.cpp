// Pictures of the 3-D view against the simulated viewer: the pictures of each view type, the
// ribbon items pressed, the camera kept, and the pixels of a rendered view.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "shell/screenshots.h"
#include "support/simulated_viewer.h"

namespace {

constexpr int kId = 3;

class Screenshots : public SimulatedViewerTest {
 protected:
  void SetUp() override {
    SimulatedViewerTest::SetUp();
    openSample();
    sim().setViewSize(16, 12);
  }
  std::vector<std::string> pressed() {
    std::vector<std::string> v;
    for (const auto& p : sim().pressedItems()) v.push_back(winsim::utf16ToUtf8(p));
    return v;
  }
};

TEST_F(Screenshots, EachViewTypeGivesItsPicturesAndPresses) {
  const std::vector<std::string> start{"btn_clear_all_offsets", "btn_storey_reset"};
  struct Case {
    int type;
    std::size_t pictures;
    std::vector<std::string> presses;
  } cases[] = {
      {0, 1, {}},
      {1, 1, {"btn_clear_all_offsets", "btn_storey_reset", "btn_perspective", "btn_view_default", "btn_reset"}},
      {2, 2, {"btn_clear_all_offsets", "btn_storey_reset", "btn_perspective"}},
      {3, 4, {"btn_clear_all_offsets", "btn_storey_reset", "btn_perspective"}},
      {4, 2, {"btn_clear_all_offsets", "btn_storey_reset", "btn_oblique", "btn_view_front", "btn_reset", "btn_view_back",
              "btn_reset", "btn_perspective", "btn_view_default"}},
      {5, 0, {}},
  };
  for (const Case& c : cases) {
    std::size_t before = sim().pressedItems().size();
    auto pictures = takeViewScreenshots(kId, c.type);
    EXPECT_EQ(pictures.size(), c.pictures) << c.type;
    std::vector<std::string> p = pressed();
    EXPECT_EQ(std::vector<std::string>(p.begin() + static_cast<long>(before), p.end()), c.presses) << c.type;
    for (const auto& png : pictures) {
      EXPECT_EQ(png->GetWidth(), 16);
      EXPECT_EQ(png->GetHeight(), 12);
    }
  }
}

TEST_F(Screenshots, FacadesAndIsometricKeepTheCameraAndDiffer) {
  for (int type : {2, 3}) {
    lumora::Camera before{{1, 2, 3}, {0.6, 0.8, 0}, {0, 0, 1}};
    sim().setCamera(before);
    auto pictures = takeViewScreenshots(kId, type);
    const lumora::Camera& after = sim().camera();
    EXPECT_EQ(after.point.x, 1);
    EXPECT_EQ(after.direction.y, 0.8);
    EXPECT_EQ(after.up.z, 1);
    ASSERT_GE(pictures.size(), 2u);
    // Views from two sides are different pictures.
    TMemoryStream a, b;
    pictures[0]->SaveToStream(&a);
    pictures[1]->SaveToStream(&b);
    EXPECT_FALSE(a.Size == b.Size && std::memcmp(a.GetMemory(), b.GetMemory(), static_cast<std::size_t>(a.Size)) == 0)
        << type;
  }
}

TEST_F(Screenshots, TheBitmapFlipsTheRowsAndStoresBlueGreenRed) {
  sim().setViewSize(6, 4);
  std::vector<std::uint8_t> top = sim().render(6, 4);  // rows from the top, RGB
  std::unique_ptr<TBitmap> bitmap = renderBitmap(kId, 6, 4);
  ASSERT_TRUE(bitmap);
  for (int y = 0; y < 4; ++y) {
    auto* row = static_cast<std::uint8_t*>(bitmap->ScanLine[y]);
    for (int x = 0; x < 6; ++x) {
      const std::uint8_t* rgb = &top[static_cast<std::size_t>((y * 6 + x) * 3)];
      EXPECT_EQ(row[3 * x], rgb[2]) << x << "," << y;
      EXPECT_EQ(row[3 * x + 1], rgb[1]) << x << "," << y;
      EXPECT_EQ(row[3 * x + 2], rgb[0]) << x << "," << y;
    }
  }
}

TEST_F(Screenshots, AViewWithoutSizeGivesNoPictureAndTheSeriesGoesOn) {
  sim().setViewSize(0, 12);
  EXPECT_EQ(renderBitmap(kId, 0, 12), nullptr);
  lumora::Camera before{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  sim().setCamera(before);
  EXPECT_TRUE(takeViewScreenshots(kId, 3).empty());
  EXPECT_EQ(sim().camera().direction.x, 1);
  EXPECT_EQ(upVector({0, 0, -1}).y, 1);
  EXPECT_EQ(upVector({0.5, 0.5, -0.7}).z, 1);
}

// A view larger than a picture's buffer may be (in the 32-bit build its size would wrap round to
// a small buffer that the render then overruns), or a rectangle whose sides overflow an int: no
// picture, and nothing is rendered.
TEST_F(Screenshots, AViewTooLargeForAPictureIsNotRendered) {
  const struct Case {
    const char* what;
    lumora::ViewRect rect;
  } cases[] = {
      {"wraps round in 32 bits", {0, 0, 37838, 37838}},
      {"over the largest buffer", {0, 0, 9460, 9460}},
      {"a side longer than an int", {INT32_MIN, 0, INT32_MAX, 10}},
      {"corners swapped", {10, 10, 0, 0}},
  };
  for (const Case& c : cases) {
    sim().setViewRect(c.rect);
    const std::size_t before = sim().calls().size();
    EXPECT_TRUE(takeViewScreenshots(kId, 0).empty()) << c.what;
    for (std::size_t i = before; i < sim().calls().size(); ++i)
      EXPECT_NE(sim().calls()[i].name, "render_screenshot") << c.what;
  }
  EXPECT_EQ(renderBitmap(kId, 37838, 37838), nullptr);
  EXPECT_EQ(renderBitmap(kId, INT32_MAX, INT32_MAX), nullptr);
  // A wide and low view within the limit is pictured.
  sim().setViewRect({-100, 5, 2900, 7});
  auto pictures = takeViewScreenshots(kId, 0);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0]->GetWidth(), 3000);
  EXPECT_EQ(pictures[0]->GetHeight(), 2);
}

}  // namespace
