// MX_browse: a read-only viewer of text lines (a character-mode report) on the string grid. The
// owner supplies the lines through GetTextLine, all at once (fill) or as rows come into view
// (prepare). Each line is drawn as one piece across the control; the bytes of the code page 437
// frame set are split off into a graphics string and drawn as strokes in their character cells.
// The grid's columns are only horizontal scroll steps; text and strokes assume a fixed-pitch font.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <Grids.hpp>

typedef std::function<bool(TObject* Sender, int row, AnsiString& line, void* param)> TBrowseGetTextLine;
typedef std::function<void(TObject* Sender, int row, AnsiString& text, AnsiString& graph)> TBrowseChangeText;

class MX_browse : public TStringGrid {
 public:
  explicit MX_browse(TComponent* AOwner);
  ~MX_browse() override;

  // Index 0: ColorNormFrgr, 1: ColorNormBkgr, 2: ColorActvFrgr, 3: ColorActvBkgr.
  TColor get_color(int index) const { return colors_[index]; }
  void set_color(int index, TColor color);
  TColor GetColorNormFrgr() const { return colors_[0]; }
  void SetColorNormFrgr(TColor c) { set_color(0, c); }
  TColor GetColorNormBkgr() const { return colors_[1]; }
  void SetColorNormBkgr(TColor c) { set_color(1, c); }
  TColor GetColorActvFrgr() const { return colors_[2]; }
  void SetColorActvFrgr(TColor c) { set_color(2, c); }
  TColor GetColorActvBkgr() const { return colors_[3]; }
  void SetColorActvBkgr(TColor c) { set_color(3, c); }
  TFont* get_font() const { return TStringGrid::GetFont(); }
  void set_font(TFont* font);
  bool GetDrawFrames() const { return drawFrames_; }
  void SetDrawFrames(bool v) { drawFrames_ = v; }
  bool GetFullGrahics() const { return fullGraphics_; }
  void SetFullGrahics(bool v) { fullGraphics_ = v; }

  Property<&MX_browse::GetColorNormFrgr, &MX_browse::SetColorNormFrgr> ColorNormFrgr{this};
  Property<&MX_browse::GetColorNormBkgr, &MX_browse::SetColorNormBkgr> ColorNormBkgr{this};
  Property<&MX_browse::GetColorActvFrgr, &MX_browse::SetColorActvFrgr> ColorActvFrgr{this};
  Property<&MX_browse::GetColorActvBkgr, &MX_browse::SetColorActvBkgr> ColorActvBkgr{this};
  Property<&MX_browse::get_font, &MX_browse::set_font> Font{this};
  Property<&MX_browse::GetDrawFrames, &MX_browse::SetDrawFrames> DrawFrames{this};
  Property<&MX_browse::GetFullGrahics, &MX_browse::SetFullGrahics> FullGrahics{this};
  TBrowseGetTextLine GetTextLine;
  TBrowseChangeText ChangeText;

  // Lazy filling: rows are read as they are first painted. A line length of 0 is eager filling.
  void prepare(void* data, int lineLength, int rowCount);
  // Eager filling: reads every line now (at most rowCount when it is positive).
  void fill(void* data, int rowCount);
  void clear();
  void add_line(AnsiString text, int row);
  virtual void read_line_data(int row);
  virtual void prepare_draw(const UnicodeString& text, const TRect& rect, int col, int row);
  virtual void draw_text(const UnicodeString& text, const TRect& rect, int col, int row);

  void set_default_dimentions();
  void set_letters_dimentions();
  void reset_rows_height();
  void reset_cols_width(const AnsiString& text, int row);
  int get_some_cols_width(int from, int to) const;
  int left_col_shift() const;
  int left_move(int col) const { return col * colWidth_; }
  // The widest a line is measured (pixels): the columns' sum and every position on the line stay
  // within an int.
  static constexpr long long kMostLineWidth = 1LL << 30;

  // Whether a row's line was cut where the grid's row limit falls (it then ends in "[...]").
  bool is_cut(int row) const { return cutRows_.count(row) != 0; }
  // Whether a row has been read (always true after fill).
  bool is_read(int row) const { return row < 0 || row >= static_cast<int>(unread_.size()) || !unread_[row]; }
  int widest_row() const { return widestRow_; }
  int char_width() const { return charWidth_; }
  int char_height() const { return charHeight_; }
  int line_length() const { return lineLength_; }
  // Whether a byte counts as a frame character in the chosen set.
  bool is_frame_char(unsigned char c) const;
  // Both rows-drawn-once values are shared by all browsers; tests start from a clean state.
  static void reset_draw_state();

  void Update() override;

 protected:
  void CreateWnd() override;
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;

 private:
  void draw_graphics(const UnicodeString& graph, int length, const TRect& rect, int col);
  void visible_chars(int x0, int left, int right, int length, int& first, int& end) const;
  void draw_char(char16_t c, const TRect& cell);
  void draw_line(const TRect& rect, int from, int to, int type);
  void draw_rect(const TRect& rect, int type);
  bool drawn_once(int col, int row);
  TCanvas* measurer();
  TSize measure(const UnicodeString& text);
  // The advance of every character a line's bytes can show in the control's font, or 0 when
  // they differ.
  int fixed_advance();
  // More columns (and wider ones past twenty) when a line of `width` pixels needs them.
  void widen_cols(long long width, int row);
  // Where a line of the given text and graphics lengths is cut to what a grid row holds, or
  // kNoCut; mark_cut cuts both there and marks the cut.
  static constexpr std::size_t kNoCut = ~std::size_t{0};
  std::size_t row_cut(std::size_t textLength, std::size_t graphLength) const;
  void mark_cut(AnsiString& text, AnsiString& graph, std::size_t n) const;

  TColor colors_[4] = {clWindowText, clWindow, clWindowText, clWindow};
  bool drawFrames_ = true, fullGraphics_ = true;
  void* data_ = nullptr;
  int lineLength_ = 0;
  int colWidth_ = 0, charWidth_ = 0, charHeight_ = 0;
  int widestRow_ = 0;
  int fixedAdvance_ = -1;  // -1: not yet known for the measurer's font
  std::unique_ptr<TBrush> blockBrush_;
  std::unique_ptr<TBitmap> measurer_;
  std::vector<bool> unread_;
  std::set<int> cutRows_;
};
