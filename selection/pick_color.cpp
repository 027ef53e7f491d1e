/*
 * Shows the colour dialog with alpha over a packed 32-bit colour and writes the user's choice
 * back, together with the custom colours.
 */
#include "selection/pick_color.h"

#include <memory>

#include <Controls.hpp>
#include <dxColorDialogs.hpp>

bool pickColor(std::uint32_t& color, TStrings* customColors, TWinControl* parent) {
  // TObjectFree frees the dialog on every return path.
  std::unique_ptr<TdxColorDialog, TObjectFree> dialog(new TdxColorDialog(nullptr));
  dialog->Options.get()->ColorPicker.get()->DefaultVisible = true;
  if (customColors) dialog->CustomColors = customColors;
  if (parent) dialog->Options.get()->Position = poOwnerFormCenter;
  std::uint32_t c = color ? color : 0xFF808080u;
  auto byte = [](std::uint32_t v, int i) { return static_cast<std::uint8_t>(v >> (8 * i)); };
  // The bytes go in as alpha first, then bytes 0, 1 and 2; on the way back, bytes 0 and 2 of the
  // dialog's value trade places.
  dialog->Color = dxMakeAlphaColor(byte(c, 3), byte(c, 0), byte(c, 1), byte(c, 2));
  if (!dialog->Execute(parent ? parent->Handle.get() : nullptr)) return false;
  TdxAlphaColor chosen = dialog->Color;
  color = static_cast<std::uint32_t>(byte(chosen, 2)) | (static_cast<std::uint32_t>(byte(chosen, 1)) << 8) |
          (static_cast<std::uint32_t>(byte(chosen, 0)) << 16) | (static_cast<std::uint32_t>(byte(chosen, 3)) << 24);
  if (customColors) customColors->Assign(dialog->CustomColors);
  return true;
}
