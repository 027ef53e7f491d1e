/*
 * Decides whether a text is a translation key by converting it to the ANSI code page and back;
 * translateKeyText asks the viewer only about such keys and hands any other text back unchanged.
 */
#include "shell/key_rule.h"

#include <vector>

#include <windows.h>

#include "shell/viewer_functions.h"

namespace vcl_mx {

bool isKeyText(const String& text, std::string& ansi) {
  const std::u16string& w = text.str();
  ansi.clear();
  if (w.empty()) return true;
  // The first call only sizes the buffer; the explicit length means no terminator is counted.
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  ansi.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), ansi.data(), n, nullptr, nullptr);
  // The reverse conversion catches characters the code page cannot hold: they are written as its
  // default character, so the round trip differs and the text is not a key.
  int m = MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, nullptr, 0);
  std::u16string back(static_cast<std::size_t>(m > 0 ? m : 0), u'\0');
  if (m > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, back.data(), m);
  return back == w;
}

String translateKeyText(int pluginId, const String& text) {
  std::string ansi;
  if (!isKeyText(text, ansi)) return text;
  return viewer::viewerText(viewer::get_text(pluginId, ansi.c_str()));
}

}  // namespace vcl_mx
