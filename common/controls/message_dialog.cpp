#include "common/controls/message_dialog.h"

#include <algorithm>
#include <memory>

#include <windows.h>

#include "common/base/localization.h"
#include "common/controls/grid_accessible.h"
#include "common/controls/panels.h"

#ifndef BCM_SETSHIELD
#define BCM_SETSHIELD 0x160C
#endif

namespace {

struct ButtonSet {
  std::vector<const char16_t*> captions;
  std::vector<int> codes;
};

// Sets 2 and 5 have their standard buttons too (the system's abort/retry/ignore and retry/cancel
// sets, with the system's codes); any other set has none.
ButtonSet standardSet(unsigned set) {
  using namespace msgdlg;
  switch (set) {
    case 0: return {{u"OK"}, {kOk}};
    case 1: return {{u"OK", u"Anuluj"}, {kOk, kCancel}};
    case 2: return {{u"Porzuć", u"Ponów", u"Ignoruj"}, {kAbort, kRetry, kIgnore}};
    case 3: return {{u"Tak", u"Nie", u"Anuluj"}, {kYes, kNo, kYesNoCancelCancel}};
    case 4: return {{u"Tak", u"Nie"}, {kYes, kNo}};
    case 5: return {{u"Ponów", u"Anuluj"}, {kRetry, kRetryCancelCancel}};
    default: return {};
  }
}

std::vector<String> splitBar(const String& text) {
  std::vector<String> out;
  if (text.IsEmpty()) return out;
  std::u16string cur;
  for (char16_t c : text.str()) {
    if (c == u'|') {
      out.emplace_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.emplace_back(cur);
  return out;
}

bool takePrefix(String& caption, char16_t prefix) {
  if (caption.IsEmpty() || caption.str()[0] != prefix) return false;
  caption = String(caption.str().substr(1));
  return true;
}

// Tags 0 to 9 are codes as they are; a tag t of 10 or more gives 9 - t.
int codeOfTag(int tag) { return tag >= 10 ? 9 - tag : tag; }

// A button no wider than this: a longer caption ends in an ellipsis and shows whole as a hint.
constexpr int kWidestButton = 300;
constexpr char16_t kEllipsis = u'\u2026';

// The text shortened to end in an ellipsis so that it fits the width; a character beyond the
// basic plane goes whole.
std::u16string ellipsized(TCanvas* c, std::u16string text, int width) {
  if (c->TextWidth(String(text)) <= width) return text;
  while (!text.empty()) {
    std::size_t cut = text.size() - 1;
    if (cut > 0 && text[cut] >= 0xDC00 && text[cut] <= 0xDFFF && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    text.erase(cut);
    if (c->TextWidth(String(text + kEllipsis)) <= width) break;
  }
  return text + kEllipsis;
}

// Each word wider than the width, which a wrapped label could only cut, ends in an ellipsis.
std::u16string ellipsizedWords(TCanvas* c, const std::u16string& line, int width) {
  std::u16string out, word;
  auto flush = [&] {
    out += ellipsized(c, word, width);
    word.clear();
  };
  for (char16_t ch : line) {
    if (ch == u' ') {
      flush();
      out += ch;
    } else {
      word += ch;
    }
  }
  flush();
  return out;
}

TPanel* plainPanel(TComponent* owner, TWinControl* parent, TAlign align, const char16_t* name) {
  auto* p = new TPanel(owner);
  p->Name = name;
  p->Parent = parent;
  p->BevelOuter = bvNone;
  p->Caption = u"";
  p->Align = align;
  return p;
}

// What a screen reader sees of the dialog: no children, the whole message as the name.
class MessageBoxAccessible : public MX::Accessible {
 public:
  explicit MessageBoxAccessible(Tdlg_message* dialog) : dialog_(dialog) {}
  Accessible* createClone() override {
    auto* a = new MessageBoxAccessible(dialog_);
    if (dialog_ && dialog_->HandleAllocated()) a->attach(dialog_->Handle);
    return a;
  }
  LONG childCount() override { return 0; }
  BSTR childName(LONG) override { return SysAllocString(dialog_ ? dialog_->messageText.c_str() : u""); }
  LONG childRole(LONG) override { return 9; }  // window
  LONG childState(LONG) override { return 0x100004; }  // focusable and focused
  LONG focusedChild() override { return 0; }
  void forgetDialog() { dialog_ = nullptr; }

 private:
  Tdlg_message* dialog_;
};

}  // namespace

Tdlg_message::~Tdlg_message() {
  if (auto* a = static_cast<MessageBoxAccessible*>(accessible)) {
    a->forgetDialog();
    a->attach(nullptr);
    a->Release();
  }
}

void Tdlg_message::announce() {
  NotifyWinEvent(EVENT_OBJECT_SELECTION, Handle, OBJID_CLIENT, CHILDID_SELF);
  NotifyWinEvent(EVENT_OBJECT_FOCUS, Handle, OBJID_CLIENT, CHILDID_SELF);
}

void Tdlg_message::FormActivate(TObject*) { announce(); }

void Tdlg_message::WndProc(TMessage& m) {
  if (m.Msg == WM_GETOBJECT) {
    m.Result = 0;
    if (static_cast<LONG>(m.LParam) != OBJID_CLIENT) return;
    if (!accessible) {
      accessible = new MessageBoxAccessible(this);
      accessible->attach(Handle);
      announce();
    }
    m.Result = LresultFromObject(IID_IAccessible, m.WParam, static_cast<IAccessible*>(accessible));
    return;
  }
  TSizeForm::WndProc(m);
}

Tdlg_message::Tdlg_message() {
  Name = u"dlg_message";
  BorderStyle = bsDialog;
  BorderIcons = TBorderIcons{biSystemMenu};
  FormStyle = fsStayOnTop;
  Position = poScreenCenter;
  ClientWidth = 251;
  ClientHeight = 103;

  pnl_btns = new MX_Panel(this);
  pnl_btns->Name = u"pnl_btns";
  pnl_btns->Parent = this;
  pnl_btns->Caption = u"";
  pnl_btns->BevelOuter = bvNone;
  pnl_btns->Tag = 2;
  pnl_btns->Height = 20;
  pnl_btns->Align = alBottom;

  check_dont_show = new TCheckBox(this);
  check_dont_show->Name = u"check_dont_show";
  check_dont_show->Parent = pnl_btns;
  check_dont_show->SetBounds(9, 0, 179, 20);
  check_dont_show->Visible = false;
  check_dont_show->Caption = localizedText(loc::check_dont_show_again);

  pnl_line = plainPanel(this, this, alBottom, u"pnl_line");
  pnl_line->Height = 2;
  pnl_line->BevelOuter = bvLowered;

  pnl_main = plainPanel(this, this, alTop, u"pnl_main");
  pnl_main->Height = 56;
  pnl_icon = plainPanel(this, pnl_main, alLeft, u"pnl_icon");
  pnl_icon->Width = 56;
  pnl_icon->BorderWidth = 12;
  image = new TImage(this);
  image->Name = u"image";
  image->Parent = pnl_icon;
  image->SetBounds(12, 12, 32, 32);
  image->AutoSize = true;
  pnl_message = plainPanel(this, pnl_main, alClient, u"pnl_message");
  pnl_message->BorderWidth = 12;
  pnl_space = plainPanel(this, pnl_message, alTop, u"pnl_space");
  pnl_space->Height = 1;

  OnShow = [this](TObject* s) { FormShow(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

void Tdlg_message::setIcon(unsigned bits) {
  LPCWSTR id = bits == 16 ? IDI_HAND : bits == 32 ? IDI_QUESTION : bits == 48 ? IDI_EXCLAMATION : bits == 64 ? IDI_ASTERISK : nullptr;
  HICON icon = id ? LoadIconW(nullptr, id) : nullptr;
  if (!icon) {
    pnl_icon->Visible = false;
    return;
  }
  TBitmap* b = image->Picture.get()->Bitmap;
  b->SetSize(32, 32);
  b->Canvas->Brush->Color = pnl_icon->Color;
  b->Canvas->FillRect(TRect(0, 0, 32, 32));
  DrawIconEx(b->Canvas->Handle, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  image->Picture.get()->Bitmap = b;
  image->Invalidate();
}

void Tdlg_message::useMessageFont() {
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof m;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) {
    HFONT f = CreateFontIndirectW(&m.lfMessageFont);
    Font.get()->SetHandle(f);
    DeleteObject(f);
  }
  Font.get()->Color = clWindowText;
}

int Tdlg_message::textWidthOf(const String& text) {
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas->Font->Assign(Font);
  return measure.Canvas->TextWidth(text);
}

int Tdlg_message::widestClient() const {
  return std::max(251, Screen->WorkAreaRect.get().Width() - (Width - ClientWidth));
}

int Tdlg_message::highestClient() const {
  return std::max(103, Screen->WorkAreaRect.get().Height() - (Height - ClientHeight));
}

void Tdlg_message::buttonClick(TObject* Sender) {
  result = codeOfTag(static_cast<TButton*>(Sender)->Tag);
  ModalResult = mrOk;
}

int Tdlg_message::buildButtons(unsigned set, const String& customCaptions, const String& standardCaptions) {
  ButtonSet standard = standardSet(set);
  std::vector<String> custom = splitBar(customCaptions);
  // A dialog must have a way out: a set without buttons and no custom ones shows "OK".
  if (standard.captions.empty() && custom.empty()) standard = standardSet(0);
  std::vector<String> renames = splitBar(standardCaptions);
  int n = static_cast<int>(custom.size() + standard.captions.size());
  int perRow = n == 4 ? 2 : 3;
  TButton* cancel = nullptr;
  TButton* deflt = nullptr;
  int widest = 0, lowest = 0;
  for (int i = 0; i < n; ++i) {
    auto* b = new TButton(this);
    b->Name = u"Btn" + IntToStr(i + 1);
    b->Parent = pnl_btns;
    b->ModalResult = mrNone;
    bool isStandard = i < static_cast<int>(standard.captions.size());
    String caption;
    if (isStandard) {
      auto k = static_cast<std::size_t>(i);
      caption = k < renames.size() && !renames[k].IsEmpty() ? renames[k] : String(standard.captions[k]);
      b->Tag = standard.codes[k];
      lastStandardButton = b;
    } else {
      int k = i - static_cast<int>(standard.captions.size());
      caption = custom[static_cast<std::size_t>(k)];
      b->Tag = 10 + k;
    }
    if (takePrefix(caption, u'#')) cancel = b;
    if (takePrefix(caption, u'$')) deflt = b;
    if (takePrefix(caption, u'~')) SendMessageW(b->Handle, BCM_SETSHIELD, 0, 1);
    int width = std::max(100, textWidthOf(caption) + 8);
    if (width > kWidestButton) {
      TBitmap measure;
      measure.SetSize(1, 1);
      measure.Canvas->Font->Assign(Font);
      b->Hint = caption;
      b->ShowHint = true;
      caption = String(ellipsized(measure.Canvas, caption.str(), kWidestButton - 8));
      width = kWidestButton;
    }
    b->Caption = caption;
    b->OnClick = [this](TObject* s) { buttonClick(s); };
    int offset = 0;
    if (n > 4 && i >= (n / perRow) * perRow) offset = (324 - (n % perRow) * 108) / 2;
    int left = (i % perRow) * 108 + offset + 8;
    int top = (i / perRow) * 33 + 8;
    // Within a row, a button that overlaps the previous one moves 8 pixels right of it.
    if (i % perRow != 0 && !buttons.empty()) {
      TButton* prev = buttons.back();
      if (left < prev->Left + prev->Width) left = prev->Left + prev->Width + 8;
    }
    b->SetBounds(left, top, width, 25);
    buttons.push_back(b);
    // A button wider than the 100 pixels a place holds needs its own width and the gap.
    widest = std::max(widest, std::max(left + 108, left + width + 8));
    lowest = std::max(lowest, top + 33);
  }
  defaultButton = deflt ? deflt : buttons.empty() ? nullptr : buttons.front();
  // Without a cancel button of its own, Esc and the close box answer the last standard button,
  // or the last button when the set has no standard ones.
  cancelButton = cancel ? cancel : lastStandardButton ? lastStandardButton : buttons.empty() ? nullptr : buttons.back();
  if (cancelButton) cancelButton->Cancel = true;
  if (defaultButton) defaultButton->Default = true;
  pnl_btns->Height = lowest;
  buttonsWidth = widest + (ClientWidth - pnl_btns->Width);
  return buttonsWidth;
}

int Tdlg_message::layoutText(const String& text, int needed) {
  messageText = text;
  std::vector<std::u16string> lines;
  std::u16string cur;
  for (char16_t c : text.str()) {
    if (c == u'\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  lines.push_back(cur);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  int b = pnl_message->BorderWidth;
  int widest = 0;
  // The widest a line can be: a longer word would be cut where the label wraps.
  int widestLine = std::min(520, widestClient()) - (ClientWidth - pnl_message->Width) - 2 * b;
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas->Font->Assign(Font);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i] = ellipsizedWords(measure.Canvas, lines[i], widestLine);
    auto* l = new TLabel(this);
    l->Name = u"Txt" + IntToStr(static_cast<int>(i + 1));
    l->Parent = pnl_message;
    l->WordWrap = false;
    l->AutoSize = true;
    l->Caption = String(lines[i]);
    l->Left = b;
    widest = std::max(widest, l->Width.get());
    labels.push_back(l);
  }
  int width = widest + (ClientWidth - pnl_message->Width) + 2 * b;
  width = std::min(width, Screen->DesktopWidth / 2);
  width = std::max(width, needed);
  width = std::min(width, 520);
  if (check_dont_show->Visible) {
    width = std::max(width, 400);
    // The check box takes the left of the buttons' row: the buttons move right of it, within the
    // widest the text may be; past that it goes under the buttons.
    check_dont_show->Width = std::max(179, textWidthOf(check_dont_show->Caption) + 24);
    int besideButtons = buttonsWidth + check_dont_show->Left + check_dont_show->Width;
    checkUnderButtons = besideButtons > std::max(width, 520);
    if (!checkUnderButtons) width = std::max(width, besideButtons);
  }
  // Buttons are never cut: the dialog is as wide as they are, up to the screen.
  width = std::min(std::max(width, needed), widestClient());
  ClientWidth = width;
  textWidth = width;
  int top = pnl_space->Top + pnl_space->Height + 1;
  for (TLabel* l : labels) {
    l->WordWrap = true;
    l->SetBounds(b, top, pnl_message->Width - 2 * b, l->Height);
    l->AdjustSize();
    top = l->Top + l->Height + 1;
  }
  return width;
}

void Tdlg_message::FormShow(TObject*) {
  int b = pnl_message->BorderWidth;
  if (check_dont_show->Visible && checkUnderButtons) {
    check_dont_show->Top = pnl_btns->Height;
    pnl_btns->Height = pnl_btns->Height + check_dont_show->Height + 8;
  }
  int top = pnl_space->Top + pnl_space->Height + 1;
  for (TLabel* l : labels) {
    l->SetBounds(b, top, pnl_message->Width - 2 * b, l->Height);
    l->AdjustSize();
    top = l->Top + l->Height + 1;
  }
  cutTextToScreen();
  int e = (labels.empty() ? pnl_space->Top + pnl_space->Height : labels.back()->Top + labels.back()->Height) + b;
  if (pnl_icon->Height > e + 2 * b) {
    pnl_main->Height = pnl_icon->Height;
    pnl_space->Height = (image->Height - e) / 2 + pnl_icon->BorderWidth - b;
    // The labels follow the space above them.
    int y = pnl_space->Top + pnl_space->Height + 1;
    for (TLabel* l : labels) {
      l->Top = y;
      y = l->Top + l->Height + 1;
    }
  } else {
    pnl_main->Height = e + 2 * b;
  }
  if (buttonsWidth < ClientWidth)
    for (TButton* btn : buttons) btn->Left = btn->Left + (ClientWidth - buttonsWidth);
  ClientHeight = pnl_main->Height + pnl_btns->Height;
  trySetActiveControl(this, defaultButton);
}

void Tdlg_message::cutTextToScreen() {
  int b = pnl_message->BorderWidth;
  // The lowest a label may reach for the dialog to fit the screen: pnl_main ends three borders
  // below the last label.
  int limit = highestClient() - pnl_btns->Height - 3 * b;
  if (labels.empty() || labels.back()->Top + labels.back()->Height <= limit) return;
  TBitmap measure;
  measure.SetSize(1, 1);
  TCanvas* c = measure.Canvas;
  c->Font->Assign(Font);
  int lineH = c->TextHeight(u"Wy");
  std::size_t keep = 0;
  while (keep < labels.size() && labels[keep]->Top + lineH <= limit) ++keep;
  if (keep == 0) keep = 1;
  // The last label kept shows the lines that fit; its last line ends in an ellipsis.
  TLabel* last = labels[keep - 1];
  std::vector<UnicodeString> lines = last->Lines(c, last->Width);
  std::size_t fit = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0, limit - last->Top) / lineH));
  fit = std::min(fit, lines.size());
  std::u16string shown;
  for (std::size_t i = 0; i < fit; ++i) {
    if (i) shown += u'\n';
    shown += i + 1 == fit ? ellipsized(c, lines[i].str() + kEllipsis, last->Width) : lines[i].str();
  }
  last->Caption = String(shown);
  last->AdjustSize();
  for (std::size_t i = keep; i < labels.size(); ++i) labels[i]->Free();
  labels.resize(keep);
}

int Tdlg_message::run(const String& caption, const String& text, unsigned flags, const String& customCaptions,
                      const String& standardCaptions) {
  setIcon(flags & 0xF0);
  Caption = caption;
  useMessageFont();
  int needed = buildButtons(flags & 0x0F, customCaptions, standardCaptions);
  layoutText(text, needed);
  if (check_dont_show->Visible) check_dont_show->Top = (pnl_btns->Height - check_dont_show->Height) / 2;
  if (ShowModal() != mrOk) result = cancelButton ? codeOfTag(cancelButton->Tag) : 0;
  return result;
}

int showMessageDialog(const String& text, const String& caption, unsigned flags, const String& customCaptions,
                      const String& standardCaptions, bool* dontShow) {
  std::unique_ptr<Tdlg_message, TObjectFree> dlg(Construct<Tdlg_message>());
  if (dontShow) dlg->check_dont_show->Visible = true;
  int code = dlg->run(caption, text, flags, customCaptions, standardCaptions);
  if (dontShow) *dontShow = dlg->check_dont_show->Checked;
  return code;
}
