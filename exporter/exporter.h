// The report definition: which elements a report covers, its columns and options, stored as the
// project entry "exporter.xml"; it also holds the report table of the last run and the builder's
// working state.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <System.hpp>

#include "exporter/column.h"
#include "exporter/table.h"
#include "model/info.h"
#include "model/property_iterator.h"
#include "selection/predicate.h"
#include "shell/xml_object.h"

namespace classification {
class Iterator;
}
namespace material {
class Iterator;
}

namespace exporter {

// Code unit by code unit; a name from the viewer is looked up without copying it.
struct OrdinalLess {
  using is_transparent = void;
  static std::u16string_view view(const String& s) { return s.str(); }
  static std::u16string_view view(std::u16string_view s) { return s; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return view(a) < view(b);
  }
};

// A column's display name to its column numbers, ordered code unit by code unit.
typedef std::multimap<String, int, OrdinalLess> ColumnNoMap;

enum Theme : std::int32_t { Green = 0, Blue = 1, Red = 2, Orange = 3, Teal = 4 };
enum View : std::int32_t { Current = 0, Default = 1, Isometric = 2, Facades = 3, Oblique = 4 };

// The "FileName" and "Time Stamp" texts of one model element.
struct ProjectInfo {
  String fileName;
  String timeStamp;
};

// The progress of a run: the percentage; false asks to stop.
typedef bool (*ProgressCallback)(void* data, int percent);

class Exporter : public library::Object {
 public:
  static constexpr bool kSummaryOnTop = true, kExtraSpacing = false, kUseColors = true, kUseUserColors = true,
                        kAddColumnCount = true, kDistinct = false, kAddView = false, kViewsOnSeparateSheet = false;
  static constexpr std::int32_t kTheme = Green, kView = Oblique;

  Exporter();
  ~Exporter() override;
  Exporter(const Exporter&) = delete;
  Exporter& operator=(const Exporter&) = delete;

  // Absent option attributes take their defaults; a read that fails on a value raises and leaves
  // the definition as it was.
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  String tagName() const override { return u"Exporter"; }
  Exporter* create() const override { return new Exporter(); }

  void setDefaultOptions();
  // The definition of a new project: no name, a new GUID, the default selection and columns; the
  // options are left to the caller (the settings give them).
  void setNewDefinition();
  // "IfcEntity" (grouped) and "Name" of the set " Element Specific", then a link column.
  void setDefaultColumns();

  // --- the builder ---
  // Builds the report table; modified stays true when the callback stopped the run.
  void run(ProgressCallback callback = nullptr, void* data = nullptr);
  bool isLargeExport() const;
  void collectObjects();
  // The elements of the selection's mode: the cache's or the viewer's list, unfiltered, for All,
  // Active, Selected and Visible; the elements its rules accept for any other mode.
  void listObjects(std::vector<std::uint64_t>& ids) const;
  void buildHeader();
  void indexColumns();
  bool buildRows();
  bool reportProgress(std::size_t k, std::size_t n);

  // --- cell values ---
  void fillPropertyCells(xls::Row& row, std::uint64_t id);
  void fillElementCells(xls::Row& row, std::uint64_t id);
  void fillClassificationCells(classification::Iterator& it, xls::Row& row, std::uint64_t id);
  void fillMaterialCells(material::Iterator& it, xls::Row& row, std::uint64_t id);
  void addPropertyValue(xls::Row& row, int column, const viewer::PropertySetData& record, double multiplier);
  // A number cell converted to the column's unit is coloured by modelNumber, its number in the
  // model's unit: the gradient's values and the model's colours are in that unit.
  void applyCellGradient(xls::Row& row, int column, const predicate::Gradient& gradient,
                         const double* modelNumber = nullptr);
  static double multiplierFor(const Column& column, const char* unitText);

  // --- rule colours and the row index ---
  void collectRuleColors();
  static void storeRuleColor(Exporter* exporter, std::uint64_t id, const predicate::Color& color);
  bool setRowColor(xls::Row& row, std::uint64_t id);
  void buildRowIndex();
  xls::Row* findRow(std::uint64_t id) const;

  // --- grouping, counts and sums ---
  std::uint32_t levelColor(int level) const;
  static std::uint32_t levelFontColor(int level);
  void collectGroupingColumns();
  void buildGroups(xls::Row& node, const std::vector<xls::Row*>& rows, std::size_t i);
  void mergeDistinct(xls::Row& node);
  std::uint64_t rowKey(const xls::Row& row) const;
  void aggregate();

  // --- available properties and model file information ---
  void collectAvailableProperties();
  const ProjectInfo* firstProjectInfo();
  const ProjectInfo* nextProjectInfo();

  predicate::Selector selector;
  Columns columns;
  bool SummaryOnTop = kSummaryOnTop;
  bool ExtraSpacing = kExtraSpacing;
  bool UseColors = kUseColors;
  bool UseUserColors = kUseUserColors;
  bool AddColumnCount = kAddColumnCount;
  bool Distinct = kDistinct;
  std::int32_t Theme = kTheme;
  bool AddView = kAddView;
  std::int32_t View = kView;
  bool ViewsOnSeparateSheet = kViewsOnSeparateSheet;

  String modelPath;
  std::int32_t numberColumnWidth = 0;
  bool modified = true;
  xls::Sheet sheet;
  std::vector<std::uint64_t> objectIds;

  // What the property chooser offers.
  objects::PropertyMap availableProperties;
  objects::MaterialSet availableMaterials;
  std::vector<std::uint64_t> modelIds;
  std::size_t modelCursor = 0;
  ProjectInfo projectInfo;

  // Builder state.
  ColumnNoMap propertyColumns;
  ColumnNoMap classificationColumns;
  ColumnNoMap materialColumns;
  std::vector<int> elementColumns;
  std::vector<int> layerColumns;
  std::vector<int> groupingColumns;
  std::vector<xls::Row*> elementRows;
  ProgressCallback progress = nullptr;
  void* progressData = nullptr;
  std::unordered_map<std::uint64_t, xls::Row*> rowIndex;
  std::unordered_map<std::uint64_t, predicate::Color> ruleColors;

 private:
  std::unique_ptr<property::FastIterator> propertyIterator_;
  std::vector<viewer::Material3> materialBuffer_;
};

// Whether the light colour asks for a black font: (0.299 R + 0.587 G + 0.114 B) / 255 > 0.5 of a
// Windows colour value.
bool isLight(std::uint32_t color);

// Colours of one group level's rows.
void setRowLook(xls::Row& row, std::uint32_t font, std::uint32_t back, const xls::Border (&borders)[4]);
void setTotalLook(xls::Row& row, std::uint32_t back, const xls::Border (&borders)[4]);
int countElements(xls::Row& row);
bool sumColumn(xls::Row& row, int column, bool onTop);
bool addToSum(xls::Row* row, int column, double& sum);
int numberRows(xls::Row& row, const String& prefix);
std::uint64_t hashValue(std::uint64_t hash, const xls::Value& value);

}  // namespace exporter
