// The theme library stand-in: "combobox" and "button", part 1, states 1 normal, 2 hot, 3 pressed,
// 4 disabled, drawn flat in the colours of the classic look.
#include "uxtheme.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>

#include "winbase.h"
#include "windraw.h"
#include "winerror.h"
#include "wingdi.h"
#include "winmodule.h"
#include "winsim.h"
#include "winuser.h"

namespace {
// One open theme handle: the class name given to openThemeData, lowercased, which
// drawThemeBackground reads back to decide whether to draw the combo-box arrow.
struct Theme {
  std::string className;
};
bool g_styles = false;
// Handles made by openThemeData less those closed by closeThemeData; winsim::openThemes reports
// this count.
int g_open = 0;
// Text of the most recent drawThemeBackground call, replaced on every call that gets past its
// argument check.
std::string g_last;
// Built on the first load of the theme library and then kept, even when the reference count falls
// back to zero, so every later load answers the same handle.
HMODULE g_module = nullptr;
int g_refs = 0;

HTHEME WINAPI openThemeData(HWND, LPCWSTR classList) {
  if (!classList) return nullptr;
  std::string name = winsim::utf16ToUtf8(classList);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The lowercased list must equal one of the two names as a whole, so "ComboBox" gets a handle
  // but a list that names several classes gets null.
  if (name != "combobox" && name != "button") return nullptr;
  ++g_open;
  return new Theme{name};
}

HRESULT WINAPI closeThemeData(HTHEME theme) {
  if (!theme) return E_HANDLE;
  delete static_cast<Theme*>(theme);
  --g_open;
  return S_OK;
}

HRESULT WINAPI drawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT*) {
  if (!theme || !rect) return E_INVALIDARG;
  const Theme* t = static_cast<const Theme*>(theme);
  // For example, part 1 of a combo box drawn in state 2 over {0,0,20,10} leaves "combobox 1 2
  // 0,0,20,10".
  g_last = t->className + " " + std::to_string(part) + " " + std::to_string(state) + " " + std::to_string(rect->left) +
           "," + std::to_string(rect->top) + "," + std::to_string(rect->right) + "," + std::to_string(rect->bottom);
  // Pressed a shade darker, hot a shade lighter, disabled grey; a one-pixel frame and, for a
  // combo box, its arrow.
  COLORREF face = state == 3 ? RGB(204, 228, 247) : state == 2 ? RGB(229, 241, 251) : state == 4 ? RGB(244, 244, 244)
                                                                                               : RGB(240, 240, 240);
  COLORREF line = state == 4 ? RGB(191, 191, 191) : RGB(112, 112, 112);
  HBRUSH b = CreateSolidBrush(face);
  FillRect(dc, rect, b);
  // The face brush goes as soon as the fill is done; the frame brush is kept until the arrow rows
  // have been drawn with it as well.
  DeleteObject(b);
  HBRUSH f = CreateSolidBrush(line);
  FrameRect(dc, rect, f);
  if (t->className == "combobox") {
    int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
    for (int i = 0; i < 3; ++i) {
      // Three rows, each one pixel high and two pixels narrower than the last, make a triangle
      // pointing down: for {0,0,20,10} the centre is (10,5), and the rows cover x 7..13 at y 4,
      // 8..12 at y 5 and 9..11 at y 6.
      RECT r{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
      FillRect(dc, &r, f);
    }
  }
  DeleteObject(f);
  return S_OK;
}
}  // namespace

namespace winsim {
void setVisualStyles(bool on) { g_styles = on; }
bool visualStyles() { return g_styles; }
int openThemes() { return g_open; }
std::string lastThemeDrawing() { return g_last; }
}  // namespace winsim

extern "C" {
HMODULE WINAPI LoadLibraryW(LPCWSTR name) {
  std::string n = name ? winsim::utf16ToUtf8(name) : std::string();
  // The name is compared in upper case, with or without the extension; any other name is passed to
  // the platform's system libraries, and only a name unknown there as well fails.
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (n != "UXTHEME.DLL" && n != "UXTHEME") {
    if (HMODULE system = name ? winsim::systemLibrary(name) : nullptr) return system;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // While visual styles are off, the theme library is not found at all.
  if (!g_styles) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!g_module)
    g_module = winsim::builtinModule(u"C:\\Windows\\System32\\UXTHEME.DLL",
                                     {{"OpenThemeData", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&openThemeData))},
                                      {"CloseThemeData", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&closeThemeData))},
                                      {"DrawThemeBackground", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&drawThemeBackground))}});
  // Counted only for loads of the theme library; system libraries are not counted.
  ++g_refs;
  return g_module;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  if (module && (module == winsim::systemLibrary(u"shell32") || module == winsim::systemLibrary(u"kernel32")))
    return TRUE;  // system libraries stay loaded
  // Once the count has reached zero, a further release fails with ERROR_INVALID_HANDLE; the module
  // itself is kept.
  if (!module || module != g_module || g_refs == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --g_refs;
  return TRUE;
}
}
