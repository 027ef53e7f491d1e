// The fonts part of a written package: the writer keeps a font's character set in its format
// but leaves it out of xl/styles.xml, so it is added to the part after the package is written.
#pragma once
#include <string>
#include <vector>

namespace xlsx {

// What tells one font element of the part from another, as the writer writes it.
struct FontKey {
  bool bold = false, italic = false, strikeOut = false, underline = false;
  double size = 11;
  std::string color;  // "FFRRGGBB", or empty for the theme's colour
  std::string name = "Calibri";
  friend bool operator==(const FontKey&, const FontKey&) = default;
};

// One distinct font of the formats, in the order the writer meets them; charset -1 for none (the
// writer holds none and 0 alike: one font of the two).
struct FontCharset {
  FontKey key;
  int charset = -1;
};

// Gives each font element of xl/styles.xml in the package file its character set: the element
// takes the charset of the first font of the list with the same key not taken before (fonts of
// one key but for the character set stand in the part in the list's order). Makes the new package
// in memory, the other parts copied as they were compressed, and writes it over the file; false
// with the reason in error when that fails, and the system's error in writeError when the file
// did not take the new package (the file is then cut: the caller removes it).
bool addFontCharsets(const std::string& hostPath, const std::vector<FontCharset>& fonts, std::string& error,
                     int* writeError = nullptr);

// The font elements of a styles part with their character sets added (the part's own text
// between them kept).
std::string withFontCharsets(const std::string& styles, const std::vector<FontCharset>& fonts);

}  // namespace xlsx
