// The second half of a run: group rows by the grouping columns, merge equal element rows, add
// spacer rows, count, sum, colour the levels and number the rows.
#include <map>
#include <unordered_map>

#include <SysUtils.hpp>

#include "common/base/buffers.h"
#include "common/base/cmpt_common.h"
#include "common/base/codepage.h"
#include "exporter/exporter.h"

namespace exporter {

namespace {

// One row per Theme value 0 to 4, eight entries per level. buildGroups uses level v for a group's
// background and levels v + 1 and v + 2 for its borders.
const std::uint32_t kLevelColors[5][8] = {
    {0xFFFFFF, 0xDEF1EB, 0xBCE4D8, 0x9BD7C4, 0x75BBA4, 0x3C9376, 0x28624F, 0x0F4433},
    {0xFFFFFF, 0xF1E6DC, 0xE4CCB8, 0xD7B395, 0xB88D6A, 0x926036, 0x624024, 0x0D2542},
    {0xFFFFFF, 0xDBDCF2, 0xB7B8E6, 0x9496DA, 0x696BBB, 0x343696, 0x232563, 0x0A0C3B},
    {0xFFFFFF, 0xD9E9FD, 0xB4D5FC, 0x8FBFFA, 0x5399EF, 0x0A6BE2, 0x064797, 0x002F68},
    {0xFFFFFF, 0xF3EEDA, 0xE8DEB7, 0xDCCD92, 0xBEAD66, 0x9B8631, 0x675921, 0x423709},
};

// Every border keeps its defaults, style 0 and kNoColor, so the total rows drop the group borders.
const xls::Border kNoBorders[4] = {};

// Starts expanded, with one empty cell per report column so that cells can be indexed by column.
xls::Row* newRow(std::size_t columns) {
  auto* r = new xls::Row(columns);
  r->setExpanded(true);
  return r;
}

// Only one spacer per row: the guard turns a second call into nothing, and sumColumn keeps the
// spacer last by placing a sum row before it.
void addSpacer(xls::Row& node, std::size_t columns) {
  if (node.spacerRow) return;
  xls::Row* s = newRow(columns);
  node.addLastChild(s);
  node.spacerRow = s;
}

// Sum and spacer rows hang among a row's children but stand for no element, so merging, counting
// and numbering skip them.
bool isExtraChild(const xls::Row& parent, const Smp_Node* child) {
  return child == parent.summaryRow || child == parent.spacerRow;
}

}  // namespace

// A Theme outside 0 to 4 gives no colour at all; a level outside 0 to 7 takes the theme's first
// entry. Example with three grouping columns: the outer level has v = 3, and its borders use
// levels 4 and 5.
std::uint32_t Exporter::levelColor(int level) const {
  if (Theme < 0 || Theme > 4) return xls::kNoColor;
  return kLevelColors[Theme][level >= 0 && level < 8 ? level : 0];
}

// Levels 5 to 7 get 0xFFFFFF and all others 0, which in the 0x00BBGGRR form of table.h is white
// and black text.
std::uint32_t Exporter::levelFontColor(int level) { return level >= 5 && level <= 7 ? 0xFFFFFFu : 0x000000u; }

// Gives the label, the count and every column cell the same font, background and all four borders.
void setRowLook(xls::Row& row, std::uint32_t font, std::uint32_t back, const xls::Border (&borders)[4]) {
  auto look = [&](xls::Cell& c) {
    c.themeFont = font;
    c.themeBack = back;
    for (int i = 0; i < 4; ++i) c.borders[i] = borders[i];
  };
  look(row.label);
  look(row.summary);
  for (auto& c : row.cells) look(c);
}

// Unlike setRowLook, fonts stay as they are, except that the count cell first takes the label's
// font.
void setTotalLook(xls::Row& row, std::uint32_t back, const xls::Border (&borders)[4]) {
  auto look = [&](xls::Cell& c) {
    c.themeBack = back;
    for (int i = 0; i < 4; ++i) c.borders[i] = borders[i];
  };
  look(row.label);
  row.summary.themeFont = row.label.themeFont;
  look(row.summary);
  for (auto& c : row.cells) look(c);
}

// Indices come in column order, and buildGroups nests the groups in this order, the first grouping
// column outermost.
void Exporter::collectGroupingColumns() {
  groupingColumns.clear();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].grouping) groupingColumns.push_back(static_cast<int>(i));
}

// Level i splits the rows by their value in groupingColumns[i] and recurses for each group; past
// the last grouping column the rows themselves move under node. v counts down, so with two
// grouping columns the outer level is 2 and the inner level 1.
void Exporter::buildGroups(xls::Row& node, const std::vector<xls::Row*>& rows, std::size_t i) {
  const std::size_t n = columns.size();
  if (i < groupingColumns.size()) {
    const int c = groupingColumns[i];
    const int v = static_cast<int>(groupingColumns.size() - i);
    xls::Border borders[4];
    // Left, right and bottom get a thin line in the next level's colour, the top a thick line in
    // the colour of the level after that.
    borders[0] = borders[2] = borders[3] = {1, levelColor(v + 1)};
    borders[1] = {2, levelColor(v + 2)};
    struct Group {
      xls::Row* row;
      std::vector<xls::Row*> members;
    };
    // Keyed by Value::operator<, so groups come out numbers first, then booleans, then texts in
    // locale order. Cells with no value fall in with empty texts, since that order holds the two
    // equal.
    std::map<xls::Value, Group> groups;
    for (xls::Row* r : rows) {
      const xls::Value& key = r->cells[static_cast<std::size_t>(c)].value;
      auto it = groups.find(key);
      if (it == groups.end()) {
        xls::Row* g = newRow(n);
        setRowLook(*g, levelFontColor(v), levelColor(v), borders);
        // The group row shows, in bold, the values of this and every outer grouping column, taken
        // from the first row that opened the group.
        for (std::size_t j = 0; j <= i; ++j) {
          const auto col = static_cast<std::size_t>(groupingColumns[j]);
          g->cells[col].value = r->cells[col].value;
          g->cells[col].bold = true;
        }
        it = groups.emplace(key, Group{g, {}}).first;
      }
      it->second.members.push_back(r);
    }
    for (auto& [key, group] : groups) {
      buildGroups(*group.row, group.members, i + 1);
      node.addLastChild(group.row);
    }
    // With sums below the groups, every level gets a spacer after its groups; the innermost level
    // adds its own spacer whatever SummaryOnTop says.
    if (ExtraSpacing && !SummaryOnTop) addSpacer(node, n);
    return;
  }
  // Element rows are unlinked from where they hang and appended in the order given.
  for (xls::Row* r : rows) {
    r->unlink();
    node.addLastChild(r);
  }
  if (Distinct) mergeDistinct(node);
  if (ExtraSpacing) addSpacer(node, n);
}

// Numbers hash after rounding to 6 decimals and booleans by truth alone, matching Value::sameAs,
// so rows that sameAs holds equal share a hash.
std::uint64_t hashValue(std::uint64_t hash, const xls::Value& v) {
  switch (v.type) {
    case xls::Value::Text: return hashStringFrom(hash, v.text.c_str());
    case xls::Value::Number: return hashDouble(hash, roundToDecimals(v.number, 6));
    case xls::Value::Boolean: return hashBool(hash, v.number != 0);
    default: return hashStringFrom(hash, u" ");
  }
}

// Skips the grouping columns, which are equal within a group anyway, and aggregated columns marked
// dontDistinct, so rows that differ only in such values still merge.
std::uint64_t Exporter::rowKey(const xls::Row& row) const {
  std::uint64_t key = 1;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    if (c.grouping || (c.aggregation && c.dontDistinct)) continue;
    key = hashValue(key, row.cells[i].value);
  }
  return key;
}

// The first row of each distinct content stays in place. Every later equal row moves under it, and
// its children are hidden, so it stands for all of them.
void Exporter::mergeDistinct(xls::Row& node) {
  // Rows merge only when every cell of the key is equal, not only the key's hash.
  auto sameRow = [this](const xls::Row& a, const xls::Row& b) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& c = columns[i];
      if (c.grouping || (c.aggregation && c.dontDistinct)) continue;
      if (!a.cells[i].value.sameAs(b.cells[i].value)) return false;
    }
    return true;
  };
  std::unordered_map<std::uint64_t, std::vector<xls::Row*>> kept;
  for (Smp_Node* child = node.firstChild; child;) {
    // Taken before r may move under another row, which would change its nextSibling.
    Smp_Node* next = child->nextSibling;
    auto* r = static_cast<xls::Row*>(child);
    if (!isExtraChild(node, child)) {
      auto& candidates = kept[rowKey(*r)];
      xls::Row* same = nullptr;
      for (xls::Row* k : candidates)
        if (sameRow(*k, *r)) {
          same = k;
          break;
        }
      if (same) {
        r->unlink();
        same->addLastChild(r);
      } else {
        candidates.push_back(r);
        // Hidden even when no duplicate follows; countElements and sumColumn then count the row
        // itself.
        r->setChildrenHidden(true);
      }
    }
    child = next;
  }
}

// Counts the element rows below row. A leaf answers 1 and keeps its count cell; a row with hidden
// children adds itself. Example: a row with two merged duplicates counts 2 + 1 = 3, and a group
// over two such rows counts 6; each such number goes into that row's count cell.
int countElements(xls::Row& row) {
  int s = 0;
  for (Smp_Node* c = row.firstChild; c; c = c->nextSibling)
    if (!isExtraChild(row, c)) s += countElements(*static_cast<xls::Row*>(c));
  if (row.isChildrenHidden()) ++s;
  if (s == 0) return 1;
  row.summary.value.setNumber(s);
  return s;
}

// A text or boolean in a summed column marks its cell and answers true, so the totals above are
// marked too. Numbers are added; other values and a null row are skipped.
bool addToSum(xls::Row* row, int column, double& sum) {
  if (!row) return false;
  xls::Cell& c = row->cells[static_cast<std::size_t>(column)];
  switch (c.value.type) {
    case xls::Value::Text:
    case xls::Value::Boolean: c.highlight = true; return true;
    case xls::Value::Number: sum += c.value.number; return false;
    default: return false;
  }
}

// Works depth first: a child with children is summed first, and its total is read from the child
// itself with sums on top, else from its sum row; a leaf child adds its own cell. A row with
// hidden children also adds its own value, then holds the sum. Example: a row of 5 with merged
// duplicates of 5 and 5 shows 15.
bool sumColumn(xls::Row& row, int column, bool onTop) {
  const auto i = static_cast<std::size_t>(column);
  double sum = 0;
  bool odd = false;
  // Sum and spacer rows are walked as children too; during a column's own pass their cell for that
  // column is still empty, so they add nothing.
  for (Smp_Node* c = row.firstChild; c; c = c->nextSibling) {
    auto* q = static_cast<xls::Row*>(c);
    xls::Row* t = q;
    if (q->firstChild) {
      odd |= sumColumn(*q, column, onTop);
      t = onTop ? q : q->summaryRow;
    }
    odd |= addToSum(t, column, sum);
  }
  if (row.isChildrenHidden()) {
    odd |= addToSum(&row, column, sum);
    row.cells[i].value.setNumber(sum);
  }
  // With sums below, the total goes to a sum row made once per row and placed before the spacer so
  // the spacer stays last; later columns reuse that sum row.
  xls::Row* target = &row;
  if (!onTop) {
    if (!row.summaryRow) {
      xls::Row* s = newRow(row.cells.size());
      if (row.spacerRow) row.spacerRow->insertBefore(s);
      else row.addLastChild(s);
      row.summaryRow = s;
    }
    target = row.summaryRow;
  }
  xls::Cell& from = row.cells[i];
  xls::Cell& to = target->cells[i];
  to.value.setNumber(sum);
  to.themeBack = from.themeBack;
  if (odd) to.highlight = true;
  else to.themeFont = from.themeFont;
  // The sum row closes the group: its top takes the row's thin side line and its bottom the row's
  // thick top line.
  if (!onTop) {
    to.borders[0] = from.borders[0];
    to.borders[2] = from.borders[2];
    to.borders[1] = from.borders[0];
    to.borders[3] = from.borders[1];
  }
  return odd;
}

// Sums the columns one at a time from the root, so the root's total is the grand total.
void Exporter::aggregate() {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].aggregation) sumColumn(sheet.root, static_cast<int>(i), SummaryOnTop);
  const std::uint32_t lightBlue = colorToRrggbb(0xC5D9F1);
  // The row holding the grand total gets lightBlue and the other white: the root itself with sums
  // on top, else the root's sum row.
  setTotalLook(sheet.root, SummaryOnTop ? lightBlue : 0xFFFFFFu, kNoBorders);
  if (sheet.root.summaryRow) setTotalLook(*sheet.root.summaryRow, SummaryOnTop ? 0xFFFFFFu : lightBlue, kNoBorders);
}

// Writes outline numbers: with an empty prefix the root's children get 1 and 2, and their children
// 1.1 and 1.2; merged duplicates are numbered as children, while sum and spacer rows stay
// unnumbered. Answers the number of leaf rows, each leaf counting 1.
int numberRows(xls::Row& row, const String& prefix) {
  row.label.value.setText(prefix);
  const String childPrefix = prefix.IsEmpty() ? String() : prefix + u".";
  int total = 0, k = 0;
  for (Smp_Node* c = row.firstChild; c; c = c->nextSibling) {
    if (isExtraChild(row, c)) continue;
    total += numberRows(*static_cast<xls::Row*>(c), childPrefix + IntToStr(++k));
  }
  return total == 0 ? 1 : total;
}

}  // namespace exporter
