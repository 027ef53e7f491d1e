// Shared set-up of the grid family's tests: a clean control library with fixed-metric fonts, a
// shown host form, a grid of a given class on it, and pictures of painted grids.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <Forms.hpp>
#include <Graphics.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vclsim::reset();
    winsim::reset();
    gdisim::setFixedMetricFonts(true);
    form = Construct<TForm>(Application);
    form->BorderStyle = bsNone;
    form->Color = clWhite;
    form->SetBounds(0, 0, 420, 320);
    form->Show();
    vclsim::processMessages();
  }
  void TearDown() override {
    vclsim::reset();
    winsim::reset();
  }

  template <class G>
  G* place(int w = 400, int h = 300) {
    G* g = new G(form);
    g->Parent = form;
    g->SetBounds(0, 0, w, h);
    return g;
  }

  // Paints the form and answers the RGB value at a point of the grid's client area.
  TColor pixel(TWinControl* g, int x, int y) {
    vclsim::paintToBitmap(form, &picture);
    return picture.Canvas->Pixels[g->Left + x][g->Top + y];
  }
  TColor at(int x, int y) { return picture.Canvas->Pixels[x][y]; }
  void savePicture(const std::string& name) {
    std::filesystem::create_directories(CARBONET_PICTURES);
    picture.SaveToFile(UnicodeString((std::string(CARBONET_PICTURES) + "/" + name).c_str()));
  }

  TForm* form = nullptr;
  TBitmap picture;
  std::vector<std::string> log;
};
