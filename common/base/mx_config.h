// A component whose published properties live in an XML file: read once the most-derived
// constructor has finished, written before the object is destroyed. The text goes through the
// platform's binary component stream, so what is stored and how follows the component
// streaming (a property equal to its declared default is left out).
//
// Create with Construct<T>(...) and free with Free(): those run the load and the save.
#pragma once
#include <Classes.hpp>
#include <System.hpp>
#include <windows.h>

class Xml_Tree_Node;

class MX_config : public TComponent {
 public:
  explicit MX_config(const WCHAR* fileName);
  ~MX_config() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  // A non-empty name replaces the stored one. A missing file leaves the values as they are; a
  // file that does not parse, or whose properties the reader could not read to the end, is kept
  // beside it as "<name>.bak", and so is one that another program held so that it could not be
  // read (at the save, before it is replaced; when it cannot be moved then either, it is left as
  // it is). A damaged file that cannot be moved (a read-only "<name>.bak" is there) is tried
  // again at the save and otherwise never replaced: the values of this run are then not saved,
  // and fileNotKept() tells the owner, who tells the user.
  void load(const WCHAR* fileName = nullptr);
  // Creates the file's folder when needed and writes the file through a temporary file in the
  // same folder, so a failed write leaves the previous file whole.
  void save(const WCHAR* fileName = nullptr);

  const String& fileName() const { return fileName_; }
  // True after a load that found the file damaged and could not keep it as "<name>.bak".
  bool fileNotKept() const { return notKeptReason_ != NotKept::none; }
  // Why it could not: a read-only "<name>.bak" is there, another "<name>.bak" could not be
  // replaced, the file's folder cannot be written, or the move failed otherwise (with its error).
  enum class NotKept { none, backupReadOnly, backupNotReplaced, folderNotWritable, other };
  NotKept notKeptReason() const { return notKeptReason_; }
  DWORD notKeptError() const { return notKeptError_; }

  // The element tree of a parsed file into the published properties; false when the reader
  // stopped before the end (the properties read by then keep their new values).
  virtual bool readFromXml(Xml_Tree_Node* root);
  // The published properties as an Object element into the current XML output.
  virtual void writeToXml(int depth);
  // Runs after every load that found a file, parsed or not.
  virtual void afterLoad() {}

 private:
  String fileName_;
  bool keepAtSave_ = false;                // the file was there but could not be read
  NotKept notKeptReason_ = NotKept::none;  // ... and, damaged, could not be kept as the backup
  DWORD notKeptError_ = 0;
};
