/*
 * Shell helpers for the plug-in. One group returns texts: translations, a title prefix from the
 * plug-in info, system error texts and filling of %s patterns. Others show a translated yes/no
 * box, open a path through the shell, read the user's display name, size controls to their text
 * (shortening a caption with an ellipsis) and find special folder paths. Each helper tolerates a
 * null plug-in or control.
 */
#include "shell/helpers.h"

#include <secext.h>
#include <shellapi.h>
#include <shlobj.h>

#include <Controls.hpp>
#include <Graphics.hpp>
#include <SysUtils.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/plugin_base.h"

String translate(cpp::PluginBase* plugin, const char* key) {
  if (!plugin) return String();
  return plugin->getText(key);
}

String pluginTitlePrefix(cpp::PluginBase* plugin) {
  if (!plugin) return String();
  viewer::PluginInfo info{};
  viewer::PluginInfo* answered = plugin->getPluginInfo(&info);
  String name = answered && answered->name ? String(answered->name) : String();
  return name.IsEmpty() ? String() : name + u" - ";
}

String systemErrorText(DWORD error) {
  WCHAR text[512] = {};
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 512, nullptr);
  while (n > 0 && (text[n - 1] == u'\n' || text[n - 1] == u'\r' || text[n - 1] == u'.')) --n;
  return n ? String(std::u16string(text, n)) : u"error " + IntToStr(static_cast<int>(error));
}

// Each value replaces the next %s from left to right. The search resumes after the inserted text,
// so a value that contains %s is never filled again. Extra values are ignored and extra %s stay as
// they are.
String fillIn(const String& pattern, std::initializer_list<String> values) {
  std::u16string text = pattern.str();
  std::size_t from = 0;
  for (const String& v : values) {
    const std::size_t at = text.find(u"%s", from);
    if (at == std::u16string::npos) break;
    text.replace(at, 2, v.str());
    from = at + v.str().size();
  }
  return String(text);
}

bool askYesNo(cpp::PluginBase* plugin, const char* key, const WCHAR* argument) {
  String text = fillIn(translate(plugin, key ? key : ""), {String(argument ? argument : u"")});
  String caption = pluginTitlePrefix(plugin) + translate(plugin, "text.Question");
  HWND owner = plugin ? plugin->mainWindow : nullptr;
  return MessageBoxW(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool shellOpen(HWND owner, const WCHAR* path) {
  HINSTANCE answer = ShellExecuteW(owner, u"open", path ? path : u"", nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteW reports success with a value above 32.
  return reinterpret_cast<INT_PTR>(answer) > 32;
}

String userDisplayName() {
  std::vector<WCHAR> buffer(1000, 0);
  ULONG size = static_cast<ULONG>(buffer.size());
  if (!GetUserNameExW(NameDisplay, buffer.data(), &size)) return String();
  // On success size holds the count of characters written, without the terminator.
  return String(std::u16string(buffer.data(), size));
}

void fitControlToText(TWinControl* control) {
  if (!control) return;
  try {
    HWND window = control->Handle;
    HDC dc = GetDC(window);
    if (!dc) return;
    TSize text;
    {
      // Releases the DC even if the canvas throws. The canvas drops the handle before the release,
      // so it never holds a released DC.
      struct Release {
        HWND window;
        HDC dc;
        ~Release() { ReleaseDC(window, dc); }
      } release{window, dc};
      TCanvas canvas;
      canvas.Handle = dc;
      canvas.Font = control->Font;
      text = canvas.TextExtent(control->Text);
      canvas.Handle = nullptr;
    }
    // The width adds the height and 30 to the text: text 100 wide on a control 21 high gives 151.
    control->Width = text.cx + control->Height + 30;
    control->Height = text.cy + 2;
  } catch (const Exception&) {
    // The control keeps its size.
  }
}

int fitCaptionWidth(TControl* control, int padding, int least, int most) {
  if (!control) return 0;
  constexpr char16_t kEllipsis = u'\u2026';
  std::u16string text = String(control->Caption).str();
  const std::u16string hint = String(control->Hint).str();
  // A caption shortened here before: its hint holds it whole.
  if (!text.empty() && text.back() == kEllipsis && hint.size() >= text.size() &&
      hint.compare(0, text.size() - 1, text, 0, text.size() - 1) == 0)
    text = hint;
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas->Font = control->Font;
  auto widthOf = [&](const std::u16string& t) { return measure.Canvas->TextWidth(String(t)) + padding; };
  most = std::max(least, most);
  int width = std::max(least, widthOf(text));
  if (width <= most) {
    if (String(control->Caption).str() != text) control->Caption = String(text);
    control->Width = width;
    return width;
  }
  // The longest start of the text that fits with the ellipsis; a character beyond the basic plane
  // goes whole.
  std::size_t low = 0, high = text.size();
  // Binary search for the longest prefix that still fits; mid rounds up so low always advances and
  // the loop ends.
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    if (widthOf(text.substr(0, mid) + kEllipsis) <= most) low = mid;
    else high = mid - 1;
  }
  // If the cut lands on a low surrogate, it steps back one, so the pair's high half is not left
  // alone before the ellipsis.
  if (low > 0 && low < text.size() && text[low] >= 0xDC00 && text[low] <= 0xDFFF) --low;
  control->Caption = String(text.substr(0, low) + kEllipsis);
  control->Hint = String(text);
  control->ShowHint = true;
  control->Width = most;
  return most;
}

String specialFolderPath(int kind) {
  // Kind 1 is the roaming folder, 2 the all-users folder, and any other value the local folder.
  switch (kind) {
    case 1: return shellFolderPath(CSIDL_APPDATA);
    case 2: return shellFolderPath(CSIDL_COMMON_APPDATA);
    default: return shellFolderPath(CSIDL_LOCAL_APPDATA);
  }
}

String shellFolderPath(int folder) {
  WCHAR buffer[MAX_PATH + 1] = {};
  if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, buffer))) return String();
  return String(buffer);
}
