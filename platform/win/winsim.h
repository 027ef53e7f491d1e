// Controls of the Win32 stand-in that a real Windows has no API for: the profile that holds the
// special folders, the Z: path mapping, UTF conversions, scripted answers for the dialogs that
// would block, and the log of what was shown. Tests and lumora-sim use it; system code does not.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wintypes.h"
#include "winuser.h"

namespace winsim {

// --- text ---
// Appends one code point (up to U+10FFFF) in UTF-8.
inline void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}
std::u16string utf8ToUtf16(const std::string& s);
std::string utf16ToUtf8(const std::u16string& s);
std::string utf16ToUtf8(const char16_t* s);
// Windows-1250 bytes to UTF-16 and back; unmappable characters become '?'.
std::u16string ansiToUtf16(const std::string& bytes);
std::string utf16ToAnsi(const std::u16string& s, bool* lossy = nullptr);
extern const char16_t kCp1250High[128];

// --- paths ---
// Drive Z: is the Linux root ("Z:\home\u\x" is "/home/u/x"). Other drive letters map to
// "<profile>/drive_<letter>". A path without a drive keeps its relative form, with '/'.
std::string toHostPath(const std::u16string& windowsPath);
std::string toHostPath(const char16_t* windowsPath);
// An absolute Linux path as "Z:\...".
std::u16string toWindowsPath(const std::string& hostPath);

// --- files ---
// The file takes the old file's permissions and, where the process may set it, its owner (its
// group at least): a file written to replace the old one keeps what the user had. Nothing when
// the old file is missing.
void keepOwnerAndMode(const std::string& oldHostPath, const std::string& hostPath);

// The steps by which a save reaches the disk, as the stand-ins take them: a file flushed (its
// device and inode), a folder flushed, a file renamed to a name (the file's device and inode, the
// name, whether a file of that name was replaced). A listener, for tests, hears each one; with
// WINSIM_DISK_TRACE set, each is a line appended to that file ("flush DEV:INO PATH", "folder
// PATH", "rename DEV:INO PATH", "replace DEV:INO PATH").
struct DiskStep {
  enum Kind { fileFlushed, folderFlushed, renamed } kind;
  std::string path;
  std::uint64_t dev = 0, ino = 0;
  bool replaced = false;
};
using DiskStepListener = void (*)(const DiskStep&);
void setDiskStepListener(DiskStepListener listener);
void noteDiskStep(const DiskStep& step);
// The open file flushed to the disk (a file system that cannot flush counts as done); 0 or the
// system's error.
int flushDescriptor(int fd, const std::string& hostPath);
// The folder's entries flushed to the disk; 0 or the system's error.
int flushFolder(const std::string& hostFolder);
// Renames the file over the name, noted as a step; 0 or the system's error.
int renameOver(const std::string& from, const std::string& to);

// --- modules ---
// A module that stands for a library file at the given Windows path with nothing loaded behind
// it: GetModuleFileNameW answers the path, GetProcAddress finds no name in it. For tests of code
// that derives its folders from its module's file.
HMODULE fakeModule(const std::u16string& windowsPath);
// A system library that the platform itself provides (see uxtheme.h): GetProcAddress answers its
// named entry points.
HMODULE builtinModule(const std::u16string& windowsPath, std::vector<std::pair<std::string, FARPROC>> exports);

// Called for every GetProcAddress look-up in the executable's module (GetModuleHandleW(nullptr)),
// with the name and whether it was found; lumora-sim counts what a plug-in binds while it attaches.
using LookupListener = void (*)(const char* name, bool found);
void setLookupListener(LookupListener listener);

// --- profile ---
// The folder that stands for the user's profile; default "$HOME/.lumora-profile".
void setProfileDir(const std::string& dir);
std::string profileDir();

// --- the user ---
// The display name GetUserNameExW answers; nullopt restores the default (the account's full-name
// field), an empty text makes it fail as for a user without a display name.
void setUserDisplayName(std::optional<std::u16string> name);

// --- scripted answers ---
// Each kind of blocking dialog ("MessageBoxW", and the viewer's and VCL's own kinds) takes its
// answers from a queue of its own; an empty queue gives the dialog's default answer.
struct Answer {
  int code = 0;            // button or result code
  std::u16string text;     // a file name, a chosen text
};
void pushAnswer(const std::string& kind, Answer answer);
std::optional<Answer> takeAnswer(const std::string& kind);
std::size_t pendingAnswers(const std::string& kind);
// What a message box of the type (MB_OK, MB_YESNO ...) answers when no answer is scripted: the
// button that gives up (OK, No, Abort, Cancel).
int unscriptedMessageBoxAnswer(unsigned type);

// What a dialog showed and what it answered, in order.
struct Shown {
  std::string kind;
  std::u16string caption;
  std::u16string text;
  std::int64_t flags = 0;
  HWND owner = nullptr;    // the owner window, where the dialog takes one
  int answer = 0;
  bool scripted = false;
};
void logShown(Shown s);
const std::vector<Shown>& shownLog();

// Called when something is logged (lumora-sim prints it as it happens).
using ShownListener = void (*)(const Shown&);
void setShownListener(ShownListener listener);

// --- windows and the message queue (winuser.h) ---
// A new window with its procedure, parent (null for a top-level window) and styles; WS_VISIBLE
// and WS_DISABLED in the style set its state. No WM_CREATE is sent: the creator initialises it.
HWND createWindow(WNDPROC proc, HWND parent, DWORD style, DWORD exStyle, LONG_PTR userData);
// Offset of the client area inside the window rectangle (a form's frame and caption).
void setClientOffset(HWND hwnd, const RECT& frame);
std::size_t windowCount();
std::size_t queuedMessages();
// The platform's clock in milliseconds; starts at 0 and moves only by advanceClock.
std::uint64_t clockMs();
void advanceClock(std::uint64_t ms);
// Sets a key's state as the keyboard would (bit 7 down; Caps Lock toggles).
void setKeyDown(int vk, bool down);
// The surface (a 32-bit bitmap the size of the client area) that stands for the screen under a
// top-level window, for GetDC and GetWindowDC. The control library answers its form's surface;
// a top-level window the provider answers NULL for (or all of them, without a provider) gets a
// surface of its own, kept with the window and remade when the client size changed.
using SurfaceProvider = HBITMAP (*)(HWND topLevel);
void setSurfaceProvider(SurfaceProvider provider);
// A drag of the thumb of the window's own scroll bar (SB_HORZ or SB_VERT) to `pos`, as the user
// makes it: the bar's track position (GetScrollInfo with SIF_TRACKPOS) holds all 32 bits of the
// position, within the range less the page, while WM_HSCROLL or WM_VSCROLL is sent with
// SB_THUMBTRACK and SB_THUMBPOSITION, which carry its low 16 bits, and then SB_ENDSCROLL.
// False for a window or bar that does not exist.
bool dragScrollThumb(HWND hwnd, int bar, int pos);
// Whether the window's update rectangle asks for its background to be erased first.
bool updateNeedsErase(HWND hwnd);
// Drops the posted messages, timers and key state, clears focus, capture and the active window,
// and sets the clock to 0; windows stay.
void resetQueue();
// Drops every window, posted message, timer, focus, capture and key state, and sets the clock to 0.
void resetWindows();

// --- system parameters ---
// The message font SystemParametersInfoW answers (default "Segoe UI", height -12); a height of 0
// restores the default.
void setMessageFont(const std::u16string& face, int height);

// --- accessibility (oleacc.h) ---
// What NotifyWinEvent was told, in order.
struct WinEvent {
  DWORD event = 0;
  HWND hwnd = nullptr;
  LONG objectId = 0;
  LONG childId = 0;
  bool operator==(const WinEvent&) const = default;
};
const std::vector<WinEvent>& winEvents();
void clearWinEvents();
// Empties the registry stand-in.
void clearRegistry();

// --- printers (winspool.h, and the control library's printer object) ---
struct PrinterInfo {
  std::u16string name;
  std::u16string port;
  DWORD attributes = 0;      // PRINTER_ATTRIBUTE_*
  DWORD status = 0;          // PRINTER_STATUS_*
  bool driverFails = false;  // the printer object cannot make it current
};
// The printers the spooler lists, and the default one's name (empty: none). None at start.
void setPrinters(std::vector<PrinterInfo> printers, std::u16string defaultName);
std::vector<PrinterInfo> printers();
std::u16string defaultPrinter();

// --- the process's token (securitybaseapi.h) ---
// Whether the process counts as a member of the built-in Administrators; nullopt restores the
// default (running as root).
void setAdministrator(std::optional<bool> administrator);

// Empties the answer queues, the log and the window events; the profile stays.
void reset();

}  // namespace winsim
