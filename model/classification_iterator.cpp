/*
 * Builds a tree of classification references read from the viewer and walks the part that belongs
 * to one object. build clears every node's mark, then for each reference of the object finds or
 * creates its node and climbs parent handles, asking the viewer about each unknown one, until it
 * meets a node in index_ or a classification, which becomes a root. index_ keeps every handle met
 * across objects; start must come before the other calls, and the walk lands only on marked nodes.
 */
#include "model/classification_iterator.h"

#include "shell/viewer_functions.h"

namespace classification {

Iterator::Iterator(int pluginId) : pluginId_(pluginId) {}

Iterator::~Iterator() {
  while (firstRoot_) {
    DataNode* root = firstRoot_;
    firstRoot_ = data(root->nextSibling);
    delete root;
  }
}

void Iterator::markCarrying(DataNode* node) {
  // Stops at the first node already marked, so marking a chain again does nothing above that node.
  for (; node && !node->data.carriesData; node = data(node->parent)) node->data.carriesData = 1;
}

// Takes a detached chain out of the index and destroys it.
void Iterator::drop(DataNode* node) {
  // The whole index is scanned because the chain's handles can lie anywhere in the map.
  for (auto it = index_.begin(); it != index_.end();) {
    bool inside = false;
    for (Smp_Node* up = it->second; up && !inside; up = up->parent) inside = up == node;
    if (inside) it = index_.erase(it);
    else ++it;
  }
  delete node;
}

void Iterator::build() {
  // Nodes of earlier objects stay in the tree, hidden until a reference of this object marks them
  // again.
  for (auto& [handle, node] : index_) node->data.carriesData = 0;
  std::vector<viewer::ClassificationReference> refs;
  viewer::readCountFirst(refs, [&](viewer::ClassificationReference* buffer, int capacity) {
    return viewer::get_object_classification_references(pluginId_, objectId_, buffer, capacity);
  });
  for (const auto& ref : refs) {
    auto found = index_.find(ref.handle);
    if (found != index_.end()) {
      markCarrying(found->second);
      continue;
    }
    auto* c = new DataNode;
    c->data.carriesData = 1;
    c->data.record.reference = ref;
    index_[ref.handle] = c;
    for (;;) {
      const void* parentHandle = c->data.record.reference.parent;
      auto p = index_.find(parentHandle);
      if (p != index_.end()) {
        bool underItself = false;
        // If c is the known parent or one of its ancestors, hanging it there would make a cycle.
        for (Smp_Node* up = p->second; up && !underItself; up = up->parent) underItself = up == c;
        if (underItself) {
          // A reference under itself is left out.
          drop(c);
        } else {
          p->second->addLastChild(c);
          markCarrying(p->second);
        }
        break;
      }
      auto* parent = new DataNode;
      parent->addLastChild(c);
      index_[parentHandle] = parent;
      if (viewer::get_classification_reference_data(pluginId_, parentHandle, &parent->data.record.reference)) {
        parent->data.carriesData = 1;
        c = parent;
        continue;
      }
      if (viewer::get_classification_data(pluginId_, parentHandle, &parent->data.record.classification)) {
        parent->data.isClassification = 1;
        parent->data.carriesData = 1;
        // Roots are kept as one sibling chain, in the order they were first met.
        if (!firstRoot_) firstRoot_ = parent;
        else firstRoot_->appendSibling(parent);
        break;
      }
      // Neither a reference nor a classification: the chain goes; the handle stays known, outside
      // the tree, so that references under it never appear.
      c->unlink();
      drop(c);
      parent->data = ClassificationReferenceData{};
      unknown_.emplace_back(parent);
      break;
    }
  }
}

void Iterator::start(viewer::ObjectId id) {
  objectId_ = id;
  currentClassification_ = nullptr;
  build();
  current_ = firstRoot_;
  if (!current_) return;
  if (current_->data.carriesData) {
    if (current_->data.isClassification) currentClassification_ = current_;
  } else {
    // The first root may belong only to earlier objects.
    next();
  }
}

void Iterator::next() {
  if (!current_) return;
  Smp_Node* n = current_;
  do n = n->next();
  while (n && !data(n)->data.carriesData);
  current_ = data(n);
  if (current_ && current_->data.isClassification) currentClassification_ = current_;
}

const viewer::ClassificationReference* Iterator::current() const {
  if (!current_ || current_->data.isClassification) return nullptr;
  return &current_->data.record.reference;
}

const viewer::Classification* Iterator::currentClassification() const {
  return currentClassification_ ? &currentClassification_->data.record.classification : nullptr;
}

String classificationText(const viewer::Classification& c) {
  String name(c.name);
  String edition(c.edition);
  if (edition.IsEmpty()) return name;
  return name + u" - " + edition;
}

String referenceText(const viewer::ClassificationReference& r) {
  return String(r.identification) + u" " + String(r.name);
}

}  // namespace classification
