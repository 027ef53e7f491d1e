// The one plug-in object (pluginInstance): owns everything the plug-in keeps between the
// viewer's calls: the reference data, the element data map, the report definition, the
// settings, the model lists and caches and the plug-in's forms.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <Classes.hpp>
#include <Forms.hpp>
#include <System.hpp>
#include <windows.h>

#include "exporter/exporter.h"
#include "model/data_sheet.h"
#include "model/info.h"
#include "model/measurement.h"
#include "model/moravel_map.h"
#include "model/value_cache.h"
#include "shell/lmf.h"
#include "shell/vcl_plugin_base.h"

namespace entry {
class PieceStream;
}

class Settings;
class TFormManualAdd;
class TFormProperties;
namespace vcl_mx {
class UpdateDesign;
}

class Plugin : public vcl_mx::PluginBase, public MeasurementHost {
 public:
  explicit Plugin(HINSTANCE moduleInstance);
  ~Plugin() override;

  viewer::PluginInfo* getPluginInfo(viewer::PluginInfo* info) override;
  void onPluginLoad(int pluginId, std::uint8_t flag, HWND mainWindow) override;
  void onPluginUnload() override;
  void onGuiColorsChange() override;
  void onSelectionChange() override;
  void onContextMenu() override;
  void onPropertyChange() override;
  void onButtonClick(int buttonId) override;
  void onTabSheetPlacement(viewer::TabSheetPlacement* placement) override;
  void onTabSheetChange(viewer::TabSheet* sheet) override;
  void onPluginMessage(const WCHAR* sender, viewer::PluginMessage* message) override;
  bool onModelLoadV2(std::uint8_t flag) override;
  // atPluginLoad: the plug-in's own load reads the model open then.
  bool onModelLoadV2(std::uint8_t flag, bool atPluginLoad);
  void onModelClear() override;
  void onSaveLmf() override;

  void loadSettings();
  // The settings' report options into the report definition.
  void applyReportSettings();

  // --- commands ---
  void importWorkbook();
  // Mode 0 the selected elements (overwriting), 1 the measured ones (keeping entries).
  void manualAttribution(std::uint8_t mode) override;
  bool manualAttributionFor(viewer::ObjectId id) override;
  void copyElementData(viewer::ObjectId source, viewer::ObjectId target) override;
  void showReport();
  // Whether the viewer has a model loaded, and its path.
  bool modelOpen();
  String loadedModelPath();
  void measure();

  // --- events and model lists ---
  void resetModelData();
  // The model's element ids and property list, leaving the plug-in's data as it is.
  void readModelElements();
  void dropModelLists();
  void refreshPropertiesPanel();
  const objects::MaterialSet& modelMaterials();
  const std::vector<viewer::Classification>& modelClassifications();
  bool hasProperty(const WCHAR* set, const WCHAR* name);
  bool hasMaterial(const String& name);
  bool hasClassification(const String& name, const String& edition);

  // --- project entries ---
  static constexpr const char16_t* kDataSheetEntry = u"DataSheet.xml";
  static constexpr const char16_t* kMapEntry = u"Carbonetmap.xml";
  static constexpr const char16_t* kExporterEntry = u"exporter.xml";
  static constexpr const char16_t* kWorkbookEntry = u"Carbonet.xlsx";
  void saveProjectData(LMFWriter& writer);
  // `from`: entries the plug-in kept itself, read in place of the project's.
  // The kinds of work (see Work) whose entries the project held, which the load replaced. Entries
  // from the plug-in's own write no property sets into the viewer.
  unsigned loadProjectData(LMFReader& reader, const std::map<std::u16string, std::string>* from = nullptr);
  // Where the entries go: the viewer's project, or the work kept through an unload.
  struct EntrySink {
    virtual ~EntrySink() = default;
    virtual bool open(const char16_t* entry) = 0;
    virtual void write(const void* bytes, std::uint64_t count) = 0;
  };
  // The entries as a save writes them; what cannot be written is named in `unsaved` (entry,
  // reason). The workbook that cannot be read is told at once in the viewer's save.
  // unreadable, when given, gets the entries written that the next load will not read for
  // their size; without it they count as not saved.
  void writeEntries(EntrySink& sink, std::vector<std::pair<String, String>>& unsaved, bool viewersSave,
                    std::vector<String>* unreadable = nullptr);

  // --- the work of the user kept through an unload of the plug-in ---
  // What differs from the project as loaded or saved last (a mask of the kinds of work below).
  enum Work : unsigned { elementWork = 1, referenceWork = 2, reportWork = 4, allWork = 7 };
  unsigned unsavedWork();
  // The state that the project holds now, of the kinds of work given: after a save, or after a
  // load for what the load replaced.
  void noteSavedState(unsigned kinds = allWork);
  // At unload: the unsaved work into a new file of the per-user data folder, kept for the open
  // file (or for none) and this viewer, and the user told (but after the viewer's close event).
  void keepUnsavedWork();
  // At load and at a model's load: work kept for the open file (none when `model`, its path, is
  // empty) given back in place of the project's entries without a question when that file holds
  // the model it held at the unload; the user is asked where the facts do not decide (another
  // file of the model, a revised model, the viewer's end, the project or the work changed since).
  // Work of another viewer that still runs is left to it. At the plug-in's load, work that waits
  // for another file is told, and leftovers of ended writes are removed. The kinds of work given
  // back; 0 when none was.
  unsigned takeKeptWork(const String& model, bool atPluginLoad = false);
  // The folder of the kept work (its files named by the model and the viewer that kept them).
  String keptWorkFolder() const { return userDataFolder + u"unsaved work\\"; }
  // The file the last unload kept the work in (none when it kept none), the file open then, and
  // the state of the work it holds.
  String keptAtUnload, keptFor;
  // The files this object kept work in, and the state of the work each holds.
  struct KeptState {
    String file;
    std::uint64_t mapRevision = 0, referenceRevision = 0;
    std::string report;
  };
  std::vector<KeptState> keptStates;
  void noteKeptState(const String& file);
  // The kinds of unsaved work the plug-in holds that neither the kept file `taken` nor another
  // kept file that is still there holds as they are now: what giving `taken` back would lose.
  unsigned workSince(const String& taken);
  // The work into a new kept file of this viewer, for the open file; false with the reason when
  // it cannot be written, and what it cannot keep in `missing`.
  bool writeKeptWork(unsigned work, bool closing, String& file, String& reason, String& missing);
  void removeKeptLeftovers();
  // Kept work that the load did not give back (unreadable, or refused by the user) may still show
  // its property sets, made before the unload: the elements that the data read then does not
  // hold show none.
  bool keptWorkDropped = false;
  void forgetSetsOfDroppedWork();
  // The kinds of work of the mask, for the user.
  String workText(unsigned work);
  // The report definition as its entry holds it; empty when it cannot be written.
  std::string reportContent();
  void onMainFormClose() override;

  // MeasurementHost
  cpp::PluginBase* plugin() override { return this; }
  MoravelMap& elementData() override { return moravelMap; }

  int ribbonGroupId = 0;
  int importButtonId = 0, measureButtonId = 0, manualButtonId = 0, reportButtonId = 0;
  int tabSheetId = 0;
  objects::MaterialSet materials;
  std::vector<viewer::Classification> classifications;
  TFormManualAdd* manualAddDialog = nullptr;
  TFormProperties* propertiesPanel = nullptr;
  std::unique_ptr<TMemoryStream> workbookCopy;
  DataSheet dataSheet;
  MoravelMap moravelMap;
  Settings* settings = nullptr;
  exporter::Exporter exporter;
  objects::PropertyMap modelProperties;
  cache::Values valueCaches;
  std::unique_ptr<vcl_mx::UpdateDesign> design;
  // The report window; made and driven through reportWindowHooks.
  TCustomForm* reportWindow = nullptr;
  // The workbook path an Import command of this session chose; only it is read again at save.
  String importedWorkbookPath;
  // The path of the open model the data belongs to (read at its load); none after it closed.
  std::optional<String> dataModel;
  // The project's state as loaded or saved last; kinds of work that a load from the kept work
  // brought back, which the project does not hold either.
  std::uint64_t savedMapRevision = 0, savedReferenceRevision = 0;
  std::string savedReport;
  unsigned restoredWork = 0;
  // The viewer's close event came, and no load, model load or event of the user since: an
  // unload then may be the viewer's end. It keeps the work without a box, noted as kept at the
  // close, which comes back in this viewer as after any unload (the close was cancelled) and
  // once the viewer has ended only with a question that tells so. A model clear or a redraw is
  // no sign of a cancelled close (the viewer's end may clear its model).
  bool viewerClosing = false;
  // Whether this object was loaded before (an unload did not detach the library).
  bool loadedBefore = false;

  // An XML entry that the project load could not read whole: its bytes as the project held them.
  // A save writes the bytes again until the user changes the entry's content: an attribution, a
  // measurement or a removal changes the element data map (its revision), a confirmed import
  // the reference data (referenceDataRevision). A dialog opened and cancelled, a refreshed
  // window or a reloaded report change neither. The report definition, which the report
  // window's editors change, counts as changed when its content saves otherwise than it did once
  // the load and the window's reload were done (loaded).
  // unread: the entries of the element data map that the bytes hold and the load could not read,
  // which a save of the user's changes would drop; it asks first.
  struct KeptEntry {
    std::unique_ptr<TMemoryStream> bytes;
    std::uint64_t revision = 0;
    std::string loaded;
    std::size_t unread = 0;
  };
  std::map<std::u16string, KeptEntry> keptEntries;
  // Counts the imports the user confirmed.
  std::uint64_t referenceDataRevision = 0;
  // A project entry of this size or more is not read (2 GiB, past what the viewer's 32-bit size
  // tells and the XML reader takes): the load names it and the save writes its bytes again.
  std::uint64_t entrySizeLimit = std::uint64_t(1) << 31;
  // Why an entry of that many bytes is not read.
  String entryTooLarge(std::uint64_t bytes) const;
  // What each kept entry's bytes stand for: the revisions and content as they are now.
  void noteKeptEntriesContent();

 private:
  void deleteSettings();
  // Serialises the content of the plug-in's XML entry; false when that fails, with what failed
  // in `reason` (empty when nothing tells).
  bool saveEntryContent(const std::u16string& entry, TStream& stream, String* reason = nullptr);
  // The count of the user's changes of a kept entry's content (0 for the report definition).
  std::uint64_t entryRevision(const std::u16string& entry) const;
  // Whether the user changed the content that the kept entry's bytes stand for; `content` is
  // the content saved now.
  bool changedByUser(const std::u16string& entry, const KeptEntry& kept, const entry::PieceStream& content) const;
  // The model property list again, after the plug-in wrote element properties itself.
  void collectModelProperties();
};

// How the plug-in object makes and drives the report window, which the report forms install.
struct ReportWindowHooks {
  TCustomForm* (*create)(Plugin* plugin) = nullptr;
  void (*reload)(TCustomForm* window, int flag) = nullptr;
  void (*refreshPreview)(TCustomForm* window) = nullptr;
  void (*selectionChanged)(TCustomForm* window) = nullptr;
  void (*applyDesign)(TCustomForm* window) = nullptr;
  void (*modelClosed)(TCustomForm* window) = nullptr;
};
extern ReportWindowHooks reportWindowHooks;

// Reader and writer of named entries under a name prefix, over the viewer's entry functions.
class PluginLMFReader : public LMFReader {
 public:
  PluginLMFReader(int pluginId, const String& prefix) : pluginId_(pluginId), prefix_(prefix) {}
  bool open(const WCHAR* name) override;
  int read(void* buffer, std::uint32_t count) override;
  std::uint32_t size() override;

 private:
  int pluginId_;
  String prefix_;
};

class PluginLMFWriter : public LMFWriter {
 public:
  PluginLMFWriter(int pluginId, const String& prefix) : pluginId_(pluginId), prefix_(prefix) {}
  bool open(const WCHAR* name) override;
  bool write(const void* data, std::uint32_t count) override;

 private:
  int pluginId_;
  String prefix_;
};

// Set when the process attaches the library; never reset.
extern Plugin* pluginInstance;
