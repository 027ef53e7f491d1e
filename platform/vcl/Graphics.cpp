// Colours and the graphics objects' change notification.
#include "Graphics.hpp"

TColor ColorToRGB(TColor color) {
  if (color < 0) return static_cast<TColor>(GetSysColor(color & 0xFF));
  return color;
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}
