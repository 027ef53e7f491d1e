/*
 * Turns the viewer's theme number and colour table into the look of VCL controls. skinChoice and
 * newRibbonSkin map the number to skin names and a ribbon skin. UpdateDesign walks a container's
 * controls, picks a colour for each by its type and Tag, then fixes each text colour with
 * keepTextReadable, which relies on the contrast helpers. UpdateDesign also installs three static
 * painter hooks on MX_custom_button that draw with the skin it holds. g_painter records which
 * instance owns the hooks, so only that instance removes them. currentDesign is the instance that
 * applyLibraryLook uses.
 */
#include "shell/theme.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <StdCtrls.hpp>

#include <cxPC.hpp>
#include <dxBar.hpp>
#include <dxRibbon.hpp>
#include <dxRibbonSkins.hpp>

#include "common/controls/buttons.h"
#include "common/controls/panels.h"
#include "common/controls/tree_grid.h"
#include "shell/form_bases.h"
#include "shell/viewer_functions.h"

namespace vcl_mx {

// Set and deleted by vcl_mx::PluginBase on load and unload. It is null outside that span, and
// applyLibraryLook then does nothing.
UpdateDesign* currentDesign = nullptr;

namespace {
// The theme whose painters the custom buttons call.
UpdateDesign* g_painter = nullptr;
}  // namespace

// Theme 0 uses bevel 3 and themes 1 and 2 use bevel 2. Any other number gets the light skins with
// bevel -1, which applyToSplitter reads as "keep the splitter's bevel".
SkinChoice skinChoice(int theme) {
  switch (theme) {
    case 0: return {"TdxWhiteRibbon2013Skin", u"Office2013White", u"Office2013LightGray", 3};
    case 1: return {"TdxBlueRibbonSkin", u"Office2007Blue", u"Office2007Blue", 2};
    case 2: return {"TdxBlackRibbon2010Skin", u"Office2013DarkGray", u"Office2010Black", 2};
    default: return {"TdxWhiteRibbon2013Skin", u"Office2013White", u"Office2013LightGray", -1};
  }
}

// The caller owns the result. updateSkin keeps its skin with a reference, while applyToChildren
// gives a new skin to each ribbon on every pass.
TdxCustomRibbonSkin* newRibbonSkin(int theme) {
  if (theme == 1) return new TdxBlueRibbonSkin;
  if (theme == 2) return new TdxBlackRibbon2010Skin;
  return new TdxWhiteRibbon2013Skin;
}

namespace {
// TColor holds red in the low byte, then green, then blue. ColorToRGB first resolves system
// colours to their RGB value. Each channel is linearised (the sRGB curve) and weighted, which
// gives 0 for black and 1 for white.
double luminance(TColor c) {
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(c));
  auto channel = [](std::uint32_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) + 0.0722 * channel(rgb >> 16 & 0xFF);
}
}  // namespace

double contrastRatio(TColor a, TColor b) {
  const double la = luminance(a), lb = luminance(b);
  // Ordering by max and min makes the ratio the same whichever colour comes first. Black on white
  // gives (1 + 0.05) / (0 + 0.05) = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TColor readableShade(TColor text, std::initializer_list<TColor> grounds) {
  auto worst = [&](TColor c) {
    // 21.0 is the highest ratio possible, so an empty list of grounds leaves the text unchanged.
    double least = 21.0;
    for (TColor g : grounds) least = std::min(least, contrastRatio(c, g));
    return least;
  };
  if (worst(text) >= 4.5) return text;
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(text));
  const int r = rgb & 0xFF, g = rgb >> 8 & 0xFF, b = rgb >> 16 & 0xFF;
  auto towards = [&](int end, int step) {
    // Each step moves every channel one twentieth of the way to `end`, using integer division. For
    // example, red 100 at step 5 towards 255 becomes 100 + 155 * 5 / 20 = 138.
    auto mix = [&](int v) { return v + (end - v) * step / 20; };
    return static_cast<TColor>(mix(r) | mix(g) << 8 | mix(b) << 16);
  };
  // The walk goes towards white or black, whichever already reads better on the worst ground. Step
  // 20 is pure white or black, the last answer even when it still fails 4.5:1.
  const int end = worst(static_cast<TColor>(0xFFFFFF)) >= worst(static_cast<TColor>(0)) ? 255 : 0;
  for (int step = 1; step < 20; ++step)
    if (worst(towards(end, step)) >= 4.5) return towards(end, step);
  return towards(end, 20);
}

TColor readableTextColor(TColor text, TColor background) {
  if (contrastRatio(text, background) >= 4.5) return text;
  const TColor black = static_cast<TColor>(0x000000), white = static_cast<TColor>(0xFFFFFF);
  // For a mid-grey ground the two ratios are compared directly, and on a tie black is chosen.
  return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

UpdateDesign::UpdateDesign(int id) : pluginId(id) {
  // The lambdas capture `this`. The hooks are static, so the theme built last paints every custom
  // button until it is destroyed.
  MX_custom_button::m_draw_normal = [this](MX_custom_button* b, TCanvas* c) { drawNormal(b, c); };
  MX_custom_button::m_draw_hover = [this](MX_custom_button* b, TCanvas* c) { drawHover(b, c); };
  MX_custom_button::m_draw_down = [this](MX_custom_button* b, TCanvas* c) { drawDown(b, c); };
  g_painter = this;
  updateSkin();
}

UpdateDesign::~UpdateDesign() {
  // Buttons must not call into a theme that is gone: they paint no background until the next.
  if (g_painter == this) {
    MX_custom_button::m_draw_normal = nullptr;
    MX_custom_button::m_draw_hover = nullptr;
    MX_custom_button::m_draw_down = nullptr;
    g_painter = nullptr;
  }
  delete skin;
  skin = nullptr;
}

int UpdateDesign::theme() const { return viewer::get_gui_theme(pluginId); }

TColor UpdateDesign::color(int index) const { return static_cast<TColor>(viewer::get_gui_color(pluginId, index)); }

void UpdateDesign::updateSkin() {
  TdxCustomRibbonSkin* old = skin;
  // The old skin's reference is released before it is deleted, and the new skin takes a reference
  // of its own. The destructor later deletes whichever skin is held.
  if (old) old->RemoveReference();
  TdxCustomRibbonSkin* fresh = newRibbonSkin(theme());
  if (old && old != fresh) delete old;
  skin = fresh;
  skin->AddReference();
}

void UpdateDesign::applyToControl(TControl* control) {
  if (!control) return;
  int tag = control->Tag;
  // A Tag of 1, 2 or 3 selects that theme colour, and any other Tag, negative ones included, gets
  // colour 0.
  control->Color = color(tag >= 1 && tag <= 3 ? tag : 0);
  // A form's own scroll bars on the form's ground, not the platform's light ones.
  if (auto* form = dynamic_cast<TCustomForm*>(control)) {
    // With theme 0 the bars get clNone, and with the other themes they match the form's colour.
    const TColor bars = theme() == 0 ? clNone : control->Color.get();
    form->HorzScrollBar->Color = bars;
    form->VertScrollBar->Color = bars;
  }
  // The text is judged after the control's new colour is set, because that colour is the ground
  // the check measures.
  keepTextReadable(control);
  if (auto* w = dynamic_cast<TWinControl*>(control)) applyToChildren(w);
}

namespace {
// The library's plain panels show their dialog's ground.
void panelsTakeTheirParentsColour(TWinControl* container) {
  for (int i = 0; i < container->ControlCount; ++i) {
    TControl* c = container->Controls[i];
    // The comparison uses the exact type, so classes derived from TPanel keep their own colour.
    if (typeid(*c) == typeid(TPanel)) c->ParentColor = true;
    if (auto* w = dynamic_cast<TWinControl*>(c)) panelsTakeTheirParentsColour(w);
  }
}
}  // namespace

// The flag, fonts and colours the hook passes are not used; only a form is recoloured.
void applyLibraryLook(TControl* control, bool, TFont*, TFont*, TColor, TColor) {
  auto* form = dynamic_cast<TCustomForm*>(control);
  if (!form || !currentDesign) return;
  // Panels are switched to their parent's colour before the form is coloured. keepTextsReadable
  // then runs last, so it judges each text against the final colours.
  panelsTakeTheirParentsColour(form);
  currentDesign->applyToControl(form);
  keepTextsReadable(form);
}

void UpdateDesign::applyToPanel(MX_Panel* panel) {
  if (!panel) return;
  int tag = panel->Tag;
  // Tag -1 takes the parent's colour, Tag -2 keeps the panel's own colour, and any other Tag
  // outside 1 to 3 gets colour 0.
  if (tag >= 1 && tag <= 3) panel->Color = color(tag);
  else if (tag == -1) panel->ParentColor = true;
  else if (tag != -2) panel->Color = color(0);
  // With theme 0, colour slot 1 gets theme colour 0, and with other themes it gets colour 4.
  panel->set_colors(1, theme() == 0 ? color(0) : color(4));
  panel->set_colors(0, color(5));
  keepTextReadable(panel);
  applyToChildren(panel);
}

void UpdateDesign::applyToSplitter(MX_splitter* splitter) {
  if (!splitter) return;
  splitter->Beveled = true;
  int bevel = skinChoice(theme()).splitterBevel;
  // A negative bevel leaves BevelType as it is, which is the case for every theme other than 0, 1
  // and 2.
  if (bevel >= 0) splitter->BevelType = static_cast<TBevelType>(bevel);
  splitter->Color = color(1);
  splitter->ColorBorderHi = color(0);
  splitter->ColorBorderLo = color(5);
}

void UpdateDesign::applyToGrid(MX_tree_grid* grid) {
  if (!grid || !grid->Colors()) return;
  // Each pair maps a grid colour slot to a theme colour index.
  static const int slots[][2] = {{MX_Colors::BorderHiIndex, 4},         {MX_Colors::BorderLoIndex, 5},
                                 {MX_Colors::GradientHiIndex, 11},      {MX_Colors::GradientLoIndex, 12},
                                 {MX_Colors::SelGradientHiIndex, 16},   {MX_Colors::SelGradientMidIndex, 17},
                                 {MX_Colors::SelGradientLoIndex, 18},   {MX_Colors::FocusGradientHiIndex, 13},
                                 {MX_Colors::FocusGradientMidIndex, 14}, {MX_Colors::FocusGradientLoIndex, 15},
                                 {MX_Colors::LineColorIndex, 7},        {MX_Colors::HeaderBorderLoIndex, 9},
                                 {MX_Colors::HeaderBorderHiIndex, 8},   {MX_Colors::BackgroundIndex, 6}};
  for (const auto& s : slots) grid->Colors()->setColor(s[0], color(s[1]));
  // The common grids' text-style table (shared by them, as their fonts are).
  if (grid->textElems() == MX_common_grid::DefElems && MX_common_grid::DefElems) {
    TEXT_ELEM* t = MX_common_grid::DefElems;
    t[1].textColor = color(10);
    t[8].backgroundColor = color(1);
    t[9].backgroundColor = static_cast<TColor>(0xFFFFFF);
  }
  grid->UpdateFrame();
}

void UpdateDesign::applyToChildren(TWinControl* container) {
  if (!container) return;
  int theme = this->theme();
  SkinChoice choice = skinChoice(theme);
  for (int i = 0; i < container->ControlCount; ++i) {
    TControl* c = container->Controls[i];
    // The exact-type tests come first. A subclass of MX_Panel, MX_splitter or MX_tree_grid skips
    // them and reaches the dynamic_cast branches below.
    const std::type_info& t = typeid(*c);
    if (t == typeid(MX_Panel)) {
      applyToPanel(static_cast<MX_Panel*>(c));
    } else if (t == typeid(MX_splitter)) {
      applyToSplitter(static_cast<MX_splitter*>(c));
    } else if (t == typeid(MX_tree_grid)) {
      applyToGrid(static_cast<MX_tree_grid*>(c));
    } else if (t == typeid(TcxPageControl)) {
      auto* pc = static_cast<TcxPageControl*>(c);
      pc->LookAndFeel.get()->NativeStyle = false;
      // The skin name is set before activeTab is read, so the sheets take the colour of the skin
      // now in use.
      pc->LookAndFeel.get()->SkinName = choice.pageSkinName;
      // Each sheet's colour is the one its skin paints, which the controls on it show.
      const TColor sheet = cxSkinColors(pc->LookAndFeel).activeTab;
      for (int p = 0; p < pc->PageCount; ++p) {
        pc->Pages[p]->Color = sheet;
        applyToChildren(pc->Pages[p]);
      }
    } else if (t == typeid(TcxTabControl)) {
      auto* tc = static_cast<TcxTabControl*>(c);
      tc->LookAndFeel.get()->NativeStyle = false;
      tc->LookAndFeel.get()->SkinName = choice.pageSkinName;
      applyToChildren(tc);
    } else if (t == typeid(TdxRibbon)) {
      // Each pass gives the ribbon a newly made skin of the current theme.
      static_cast<TdxRibbon*>(c)->ColorScheme = newRibbonSkin(theme);
    } else if (dynamic_cast<Window*>(c)) {
      applyToControl(c);
    } else if (dynamic_cast<TCustomCheckBox*>(c) || dynamic_cast<TRadioButton*>(c)) {
      // A check box's caption on the ground it stands on, not on a strip of its own.
      c->ParentColor = true;
      keepTextReadable(c);
    } else if (auto* w = dynamic_cast<TWinControl*>(c)) {
      keepTextReadable(w);
      applyToChildren(w);
    } else if (t == typeid(MX_custom_button)) {
      static_cast<MX_custom_button*>(c)->DropDownWidth = 15;
    }
    // Windowed controls had their text checked in the branches above. This covers the rest, such
    // as labels and non-windowed buttons.
    if (!dynamic_cast<TWinControl*>(c)) keepTextReadable(c);
  }
  // Bar managers are components owned by the container, not child controls, so a separate walk
  // over Components finds them.
  for (int i = 0; i < container->ComponentCount; ++i) {
    TComponent* c = container->Components[i];
    if (typeid(*c) == typeid(TdxBarManager))
      static_cast<TdxBarManager*>(c)->LookAndFeel.get()->SkinName = choice.barSkinName;
  }
}

// A container is judged before its children are walked: its font goes to the children that take
// their parent's, and each child is then judged on its own ground.
void keepTextReadable(TControl* control) {
  // Grids draw their cells with their own text styles (see applyToGrid).
  if (!control || dynamic_cast<MX_standard_grid*>(control)) return;
  // Tool-bar buttons and transparent labels show their parent's colour behind the text.
  TControl* ground = control;
  auto* label = dynamic_cast<TCustomLabel*>(control);
  // A control with no parent has no ground to measure against and is left unchanged.
  if ((label && label->Transparent) || dynamic_cast<MX_custom_button*>(control)) ground = control->Parent;
  if (!ground) return;
  TFont* font = control->Font;
  const TColor text = readableTextColor(font->Color, ground->Color);
  // The font is assigned only when the colour actually changes, so an unchanged font is not
  // touched.
  if (text != font->Color.get()) font->Color = text;
}

void keepTextsReadable(TControl* control) {
  keepTextReadable(control);
  auto* w = dynamic_cast<TWinControl*>(control);
  // Grids are skipped together with their children, because they draw their contents themselves.
  if (!w || dynamic_cast<MX_standard_grid*>(control)) return;
  for (int i = 0; i < w->ControlCount; ++i) keepTextsReadable(w->Controls[i]);
}

// --- button painters ---

namespace {
bool pressed(MX_custom_button* b) { return b->Down; }
bool hasMenu(MX_custom_button* b) { return b->MenuItem.get() != nullptr; }
bool overDrop(MX_custom_button* b) { return b->dropDownHot; }

// The main part and the drop part of a split face.
void split(MX_custom_button* b, const TRect& r, TRect& main, TRect& drop) {
  // The drop part takes DropDownWidth pixels at the bottom of a vertical face or at the right of a
  // horizontal one.
  int w = b->DropDownWidth;
  if (b->Vertical) {
    main = TRect(r.Left, r.Top, r.Right, r.Bottom - w);
    drop = TRect(r.Left, r.Bottom - w, r.Right, r.Bottom);
  } else {
    main = TRect(r.Left, r.Top, r.Right - w, r.Bottom);
    drop = TRect(r.Right - w, r.Top, r.Right, r.Bottom);
  }
}
}  // namespace

void UpdateDesign::drawArrow(MX_custom_button* b, TCanvas* canvas) {
  TRect r = b->ClientRect;
  int w = b->DropDownWidth;
  int left, top;
  if (b->Vertical) {
    top = (r.Bottom - w - 1 + r.Bottom - 3) / 2;
    left = (r.Left + r.Right - 4) / 2;
  } else {
    // Centres the 5 by 4 arrow in the drop strip. For example, with r.Right = 100 and w = 15 the
    // strip runs from 85 to 100, so left = (84 + 96) / 2 = 90 and the arrow covers 90 to 95.
    left = (r.Right - w - 1 + r.Right - 4) / 2;
    top = (r.Top + r.Bottom - 3) / 2;
  }
  // The state is 4 when the pointer is over the drop part and 3 otherwise.
  skin->DrawArrowDown(canvas->Handle, TRect(left, top, left + 5, top + 4), overDrop(b) ? 4 : 3);
}

void UpdateDesign::drawNormal(MX_custom_button* b, TCanvas* canvas) {
  if (!b || !canvas || !skin) return;
  TRect r = b->ClientRect;
  HDC dc = canvas->Handle;
  if (b->Separator) {
    // The separator is inset 2 pixels along its length.
    TRect s = b->Vertical ? TRect(r.Left, r.Top + 2, r.Right, r.Bottom - 2) : TRect(r.Left + 2, r.Top, r.Right - 2, r.Bottom);
    skin->DrawItemSeparator(dc, s, b->Vertical);
    return;
  }
  // An idle button that is not down gets no face at all. A down button shows its face only when it
  // is enabled or DownWhenDisabled is set.
  if (pressed(b) && (b->Enabled || b->DownWhenDisabled)) skin->DrawLargeButton(dc, r, 7);
  if (hasMenu(b)) drawArrow(b, canvas);
}

void UpdateDesign::drawHover(MX_custom_button* b, TCanvas* canvas) {
  if (!b || !canvas || !skin) return;
  TRect r = b->ClientRect;
  HDC dc = canvas->Handle;
  int faceState = pressed(b) ? 6 : 2;
  if (!hasMenu(b)) {
    skin->DrawSmallButton(dc, r, faceState);
    return;
  }
  if (b->WholeBtnDropDown) {
    skin->DrawSmallButton(dc, r, faceState);
    drawArrow(b, canvas);
    return;
  }
  TRect main, drop;
  split(b, r, main, drop);
  // When the pointer is over the drop part, the main part takes state 3 unless the button is down,
  // and the drop part takes state 2.
  int mainState = pressed(b) ? 6 : overDrop(b) ? 3 : 2;
  int dropState = overDrop(b) ? 2 : 3;
  if (b->Vertical) {
    skin->DrawLargeButtonDropButtonMainPart(dc, main, mainState);
    skin->DrawLargeButtonDropButtonArrowPart(dc, drop, dropState);
  } else {
    // A horizontal split button also draws a whole small face before its two parts; a vertical one
    // does not.
    skin->DrawSmallButton(dc, r, faceState);
    skin->DrawSmallButtonDropButtonMainPart(dc, main, mainState);
    skin->DrawSmallButtonDropButtonArrowPart(dc, drop, dropState);
  }
  drawArrow(b, canvas);
}

void UpdateDesign::drawDown(MX_custom_button* b, TCanvas* canvas) {
  if (!b || !canvas || !skin) return;
  TRect r = b->ClientRect;
  HDC dc = canvas->Handle;
  if (!hasMenu(b)) {
    skin->DrawSmallButton(dc, r, 4);
    return;
  }
  if (b->WholeBtnDropDown) {
    skin->DrawSmallButton(dc, r, 4);
    drawArrow(b, canvas);
    return;
  }
  TRect main, drop;
  split(b, r, main, drop);
  // The part under the pointer takes state 4 and the other part takes state 3.
  int mainState = overDrop(b) ? 3 : 4;
  int dropState = overDrop(b) ? 4 : 3;
  if (b->Vertical) {
    skin->DrawLargeButtonDropButtonMainPart(dc, main, mainState);
    skin->DrawLargeButtonDropButtonArrowPart(dc, drop, dropState);
  } else {
    skin->DrawSmallButtonDropButtonMainPart(dc, main, mainState);
    skin->DrawSmallButtonDropButtonArrowPart(dc, drop, dropState);
  }
  drawArrow(b, canvas);
}

}  // namespace vcl_mx
