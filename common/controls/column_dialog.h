// The column manager of the schedule chart: its columns in order with a shown or hidden state
// each (the first locked), moves up and down and the default order. Unlike the grids' chooser it
// changes the columns only when the user confirms (storeColumns).
// The list here is the dialog's content; the form that shows it needs the platform's list view.
#pragma once
#include <System.hpp>

#include <functional>
#include <vector>

namespace MX {

class TColumn;
class TColumns;

class TColumnDialog {
 public:
  struct Item {
    TColumn* column;
    String caption;
    int state;  // 1 shown, 0 hidden, +2 locked
  };

  TColumnDialog();
  void loadColumns(TColumns* columns);
  // Shows the dialog modally through the runner; true when it closed with OK.
  bool execute();
  void storeColumns();

  // A press and release on an item's state picture; the column it links to follows.
  void clickState(int index);
  void moveUp();
  void moveDown();
  void defaults();
  void select(int index);

  // Shows the dialog (the form needs the platform's list view): answers whether OK closed it.
  static std::function<bool(TColumnDialog&)> Runner;

  String caption;
  std::vector<Item> items;
  int selected = 0;
  bool upEnabled = false, downEnabled = false;
  int clientHeight = 0;

 private:
  TColumns* columns_ = nullptr;
};

}  // namespace MX
