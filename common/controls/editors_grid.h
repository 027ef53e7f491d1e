// The editors grid: each grid column may have one editor control of the library, hidden until a
// cell of that column is edited, then placed over the cell, filled with its text and focused.
// Tab, Enter, Escape, Up and Down in the editor hand the focus back to the grid, which moves on
// to the next editable cell. An editor control reaches its grid through the MX_grid_capability
// member that it carries.
#pragma once
#include "common/controls/grid_capability.h"
#include "common/controls/std_grid.h"

class MX_editors_grid;

// Carried by every editor class the grid accepts (single-line and number edits, the multi-line
// edit, the combo box and the date picker).
class MX_grid_editor {
 public:
  enum Kind { gekEdit, gekMultiEdit, gekCombo, gekDatePicker };
  virtual MX_grid_capability* gridCapability() = 0;
  virtual Kind gridEditorKind() const { return gekEdit; }
  // The cell's text in the grid canvas's font. The base serves any TCustomEdit: unless it
  // selects all on entry, the caret goes to the end.
  virtual void setGridValue(const UnicodeString& text, TFont* font);
  // The editor's bounds over a cell, in the grid's client coordinates (already grown by 1).
  virtual void setGridBounds(const TRect& rect, MX_editors_grid* grid);
  virtual void removeGridScrollBars() {}

 protected:
  ~MX_grid_editor() = default;
};

typedef std::function<void(TObject*, int oldCol, int oldRow, int& newCol, int& newRow, char key)> TSelectNextCellEvent;
typedef std::function<bool(TObject*, char16_t key)> TCanActivateEditorEvent;

class MX_editors_grid : public MX_standard_grid, public MX_grid_host {
 public:
  explicit MX_editors_grid(TComponent* AOwner);
  ~MX_editors_grid() override;

  // What the editors ask of their grid.
  TWinControl* gridControl() override { return this; }
  void removeEditor(TWinControl* editor) override { RemoveEditor(editor); }
  void editorExit(TWinControl* editor, WORD key, TShiftState shift) override;
  void updateRowHeight() override { UpdateRowHeight(GetRow(), false); }

  static const UINT MessageFocusGrid = WM_USER + 100;
  static const char16_t* const WrongEditorType;

  bool DblClickActivateEditor = false;
  bool UseKeyPress = true;
  TSelectNextCellEvent OnSelectNextCell;
  TCanActivateEditorEvent OnCanActivateEditor;
  TOnMouseEnter OnBeforeDblClick;

  TWinControl* getColEditors(int col) const;
  void setColEditors(int col, TWinControl* control);
  static MX_grid_capability* getGridCapability(TWinControl* control);
  void RemoveEditor(TWinControl* control);
  void clearEditorList();
  void clearGridCapability(TWinControl* control);
  TWinControl* getActiveEditor();
  bool CheckFinishEditing(TWinControl* control);
  bool IsMouseDown() const { return mouseDown_; }
  void CancelMouseDown() { mouseDown_ = false; }
  static bool isKeyThatActivateEditor(char16_t key) { return key == 8 || (key >= 32 && key <= 255); }
  bool isVisible() const;
  TRect getEditorRect();
  void updateEditorRect();
  void postEnterEditorMessage();
  char16_t lastKey() const { return lastKey_; }
  void setLastKey(char16_t k) { lastKey_ = k; }
  // The platform's key-down handling, for an editor that hands an arrow key back.
  void gridKeyDown(WORD& key, TShiftState shift) { KeyDown(key, shift); }

  virtual void editor_exit();
  virtual void select_next_cell(char key);
  virtual bool showEditor(int col, int row);
  virtual void setEditorRect(int left, int top, int right, int bottom);
  virtual TWinControl* getEditorForCell(int col, int row);

  bool initCellDrawing(int col, int row, const TRect& rect, TGridDrawState state) override;
  void invokeCellDataEvent() override;
  void setValidData(bool v) override;
  void WndProc(TMessage& Message) override;

 protected:
  bool SelectCell(int ACol, int ARow) override;
  bool CanEditShow() override;
  void TopLeftChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void setEditorValue(TWinControl* editor);
  void passRememberedKey(TWinControl* editor);

  std::vector<TWinControl*> editors_;
  bool mouseDown_ = false;
  char16_t lastKey_ = 0;
  TPopupMenu* editorPopup_ = nullptr;  // the menu taken off while an editor is open
  bool popupTaken_ = false;
};
