// The viewer's model: what a model file (samples/*.model.json) holds, as the viewer keeps it.
#pragma once
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumora_records.h"

namespace lumora {

// A failure the viewer reports to its user: a malformed model, project or scenario, a missing
// file. The text names the file and, where one applies, the line.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The id of the node that stands for the whole model.
constexpr ObjectId kWholeModelId = 1;

// A model text as the viewer handed it to plug-ins: its kept copy (valid until the next model
// load), found again without a look-up while the text stays the same.
struct HandedText {
  mutable const std::u16string* copy = nullptr;
};

struct Value {
  enum Type : int { None = -1, Text = 0, Real = 1, Integer = 2, Boolean = 3 };
  int type = None;
  std::u16string text;  // a text value
  double number = 0;    // a real, integer or boolean value
  bool hasUnit = false;
  std::string unit;     // UTF-8
  HandedText handedText;
};

struct Property {
  std::u16string name;
  Value value;
  HandedText handedName;
};

struct PropertySet {
  std::u16string name;
  std::vector<Property> properties;
  HandedText handedName;
};

struct MaterialLayer {
  std::u16string name;
  std::u16string category;
  double thickness = 0;
};

struct Box {
  double min[3] = {0, 0, 0};
  double max[3] = {0, 0, 0};
};

struct Object {
  ObjectId id = 0;
  ObjectId parent = kWholeModelId;
  int kind = 0;  // 1 a file object
  std::string entity;
  std::u16string name, description, guid, linkId;
  std::vector<PropertySet> propertySets;
  std::vector<MaterialLayer> materials;
  std::vector<int> references;  // handles of classification references
  bool hasGeometry = false;
  double volume = 0;
  bool hasBox = false;
  Box box;
  std::uint32_t color = 0;  // default colour, 0xRRGGBB
  bool visible = true;
  int line = 0;             // where the model file declares it
  int parentLine = 0;       // and its parent
};

struct ClassificationEntry {
  int handle = 0;
  std::string key;  // the model file's id
  std::u16string name, edition, source;
};

struct ReferenceEntry {
  int handle = 0;
  int parent = 0;  // handle of a reference or a classification
  int classification = 0;
  std::string key;
  std::u16string identification, name, location;
};

// Layers, systems, groups and zones: named collections of objects.
struct Collection {
  ObjectId id = 0;
  std::u16string name, description, objectType;
  std::vector<ObjectId> members;
};

struct Model {
  std::string hostPath;  // the model file
  std::u16string name;
  std::vector<Object> objects;  // file order; the whole-model node is not among them
  std::vector<ClassificationEntry> classifications;
  std::vector<ReferenceEntry> references;
  std::vector<Collection> layers, systems, groups, zones;

  const Object* find(ObjectId id) const;
  Object* find(ObjectId id);
  const ClassificationEntry* classification(int handle) const;
  const ReferenceEntry* reference(int handle) const;
  // Objects whose Name is the text, in file order.
  std::vector<ObjectId> byName(const std::u16string& name) const;
  // The objects whose parent is the id (kWholeModelId: the top objects), in file order.
  const std::vector<ObjectId>& childrenOf(ObjectId parent) const;
  void reindex();

 private:
  std::map<ObjectId, std::size_t> index_;
  std::map<ObjectId, std::vector<ObjectId>> children_;
};

// Reads a model file. Throws Error("FILE:LINE: what") for a file that cannot be read or that is
// malformed; nothing is kept from a failed read.
Model loadModelFile(const std::string& hostPath);
Model parseModel(const std::string& text, const std::string& fileName);

}  // namespace lumora
