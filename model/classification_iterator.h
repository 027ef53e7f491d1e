// Walks one object's classification references, classification by classification. The tree of
// classifications and references met so far is kept from object to object, so that each is
// asked from the viewer once.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include <System.hpp>

#include "shell/viewer_records.h"

namespace classification {

class Iterator {
 public:
  explicit Iterator(int pluginId);
  ~Iterator();
  Iterator(const Iterator&) = delete;
  Iterator& operator=(const Iterator&) = delete;

  void start(viewer::ObjectId id);
  bool atEnd() const { return current_ == nullptr; }
  void next();
  // The current reference; null on a classification node.
  const viewer::ClassificationReference* current() const;
  // The classification of the current reference (the last classification node passed).
  const viewer::Classification* currentClassification() const;

 private:
  struct Node {
    bool isClassification = false;
    bool carriesData = false;
    union {
      viewer::ClassificationReference reference;
      viewer::Classification classification;
    } record{};
    Node* parent = nullptr;
    std::vector<Node*> children;
  };

  void build();
  void markCarrying(Node* node);
  Node* make();
  void drop(Node* node);
  static Node* nextInTree(Node* node);

  int pluginId_;
  viewer::ObjectId objectId_ = 0;
  std::vector<Node*> roots_;
  Node* current_ = nullptr;
  Node* currentClassification_ = nullptr;
  std::unordered_map<const void*, Node*> index_;
  std::vector<std::unique_ptr<Node>> nodes_;  // every node made, owned here
};

// The classification's name, with " - " and its edition when it has one.
String classificationText(const viewer::Classification& c);
// The reference's identification, a blank and its name.
String referenceText(const viewer::ClassificationReference& r);

}  // namespace classification
