// Walks one object's classification references, classification by classification. The tree of
// classifications and references met so far is kept from object to object, so that each is
// asked from the viewer once.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <System.hpp>

#include "common/base/tree.h"
#include "shell/viewer_records.h"

namespace classification {

template <class T>
class Node : public Smp_Node {
 public:
  ~Node() override = default;
  T data{};
};

class Iterator {
 public:
  struct ClassificationReferenceData {
    std::uint8_t isClassification = 0;
    std::int32_t carriesData = 0;
    union {
      viewer::ClassificationReference reference;
      viewer::Classification classification;
    } record{};
  };
  typedef Node<ClassificationReferenceData> DataNode;

  explicit Iterator(int pluginId);
  ~Iterator();
  Iterator(const Iterator&) = delete;
  Iterator& operator=(const Iterator&) = delete;

  // Reads the object's references into the tree and stands on the first node that belongs to
  // the object's classifications: classifications first met first, a parent reference before
  // its children.
  void start(viewer::ObjectId id);
  bool atEnd() const { return current_ == nullptr; }
  void next();
  // The current reference; null on a classification node.
  const viewer::ClassificationReference* current() const;
  // The classification of the current reference (the last classification node passed).
  const viewer::Classification* currentClassification() const;

 private:
  void build();
  void markCarrying(DataNode* node);
  void drop(DataNode* node);
  static DataNode* data(Smp_Node* n) { return static_cast<DataNode*>(n); }

  int pluginId_;
  viewer::ObjectId objectId_ = 0;
  DataNode* firstRoot_ = nullptr;
  DataNode* current_ = nullptr;
  DataNode* currentClassification_ = nullptr;
  std::unordered_map<const void*, DataNode*> index_;
  // Handles that are neither a reference nor a classification, kept outside the tree.
  std::vector<std::unique_ptr<DataNode>> unknown_;
};

// The classification's name, with " - " and its edition when it has one.
String classificationText(const viewer::Classification& c);
// The reference's identification, a blank and its name.
String referenceText(const viewer::ClassificationReference& r);

}  // namespace classification
