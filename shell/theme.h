// The theme: makes the plug-in's forms look like the viewer. It picks the ribbon skin and the
// skin names of the viewer's theme, colours controls by their Tag with the viewer's theme
// colours, recolours the common library's panels, splitters and tree grids, and paints the
// library's custom buttons with the ribbon skin (the theme built last paints them all).
#pragma once
#include <initializer_list>
#include <cstdint>

#include <Controls.hpp>
#include <System.hpp>

class TdxCustomRibbonSkin;
class MX_Panel;
class MX_splitter;
class MX_tree_grid;
class MX_custom_button;
class TCanvas;

namespace vcl_mx {

// What a theme number gives.
struct SkinChoice {
  const char* ribbonSkinClass;
  const char16_t* pageSkinName;
  const char16_t* barSkinName;
  int splitterBevel;  // -1: left unchanged
};
// 1 blue, 2 dark, any other value light.
SkinChoice skinChoice(int theme);
// A new ribbon skin of the theme's class.
TdxCustomRibbonSkin* newRibbonSkin(int theme);

// The contrast ratio of two colours (relative luminances L1 >= L2: (L1 + 0.05) / (L2 + 0.05),
// 1 to 21), as the accessibility guidelines measure text on its background.
double contrastRatio(TColor a, TColor b);
// The text colour, moved towards black or white only as far as it must to read 4.5:1 on each of
// the grounds: a dimmed text stays as dim as its grounds allow.
TColor readableShade(TColor text, std::initializer_list<TColor> grounds);
// The text colour that reads on the background: the text's own when its ratio is at least 4.5,
// else black or white, whichever contrasts more.
TColor readableTextColor(TColor text, TColor background);
// Gives the control's text a readable colour on the ground it shows (grids keep their own styles);
// the second does it for the control and everything in it, for a form that recolours a control
// after the theme.
void keepTextReadable(TControl* control);
void keepTextsReadable(TControl* control);

class UpdateDesign {
 public:
  // Installs the three button painters and makes the skin of the viewer's current theme.
  explicit UpdateDesign(int pluginId);
  ~UpdateDesign();
  UpdateDesign(const UpdateDesign&) = delete;
  UpdateDesign& operator=(const UpdateDesign&) = delete;

  // Drops the skin held and holds a new one of the viewer's current theme.
  void updateSkin();
  // Color by Tag (1 to 3: theme colours 1 to 3, any other: 0), then the children.
  void applyToControl(TControl* control);
  void applyToPanel(MX_Panel* panel);
  void applyToSplitter(MX_splitter* splitter);
  // The grid's colour slots and its rows of the text-style table, then its frame.
  void applyToGrid(MX_tree_grid* grid);
  void applyToChildren(TWinControl* container);

  // The button painters (normal, hover, down).
  void drawNormal(MX_custom_button* button, TCanvas* canvas);
  void drawHover(MX_custom_button* button, TCanvas* canvas);
  void drawDown(MX_custom_button* button, TCanvas* canvas);

  int pluginId = 0;
  TdxCustomRibbonSkin* skin = nullptr;

 private:
  int theme() const;
  TColor color(int index) const;
  void drawArrow(MX_custom_button* button, TCanvas* canvas);
};

// Lives from the plug-in's load to its unload; the form bases apply it.
extern UpdateDesign* currentDesign;

// The common library's look hook (lookHook): a dialog of the library that is shown (the message
// dialog, the grids' column dialogs) takes the current theme, as the plug-in's own forms do.
void applyLibraryLook(TControl* control, bool flag, TFont* font1, TFont* font2, TColor color1, TColor color2);

}  // namespace vcl_mx
