// The colour dialog with alpha for a rule's or a gradient point's colour.
#pragma once
#include <cstdint>

class TStrings;
class TWinControl;

// Shows the colour dialog at the colour (bytes R, G, B, A; 0, no colour, starts at opaque grey
// 128, 128, 128), with the custom colours when a list is given and centred on the parent's form
// when a parent is given. On confirmation the colour and the custom colours take the choice and
// the answer is true; otherwise both stay as they were.
bool pickColor(std::uint32_t& color, TStrings* customColors, TWinControl* parent);
