#include "model/classification_iterator.h"

#include <algorithm>

#include "shell/viewer_functions.h"

namespace classification {

Iterator::Iterator(int pluginId) : pluginId_(pluginId) {}
Iterator::~Iterator() = default;

Iterator::Node* Iterator::make() {
  nodes_.push_back(std::make_unique<Node>());
  return nodes_.back().get();
}

void Iterator::markCarrying(Node* node) {
  for (; node && !node->carriesData; node = node->parent) node->carriesData = true;
}

// A chain that ends in a handle the viewer does not know is taken out of the tree and index.
void Iterator::drop(Node* node) {
  for (Node* child : node->children) drop(child);
  node->children.clear();
  for (auto it = index_.begin(); it != index_.end();) {
    if (it->second == node) it = index_.erase(it); else ++it;
  }
  if (node->parent) {
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    node->parent = nullptr;
  }
  nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(), [node](const auto& n) { return n.get() == node; }),
               nodes_.end());
}

void Iterator::build() {
  for (auto& [handle, node] : index_) node->carriesData = false;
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
    Node* c = make();
    c->carriesData = true;
    c->record.reference = ref;
    index_[ref.handle] = c;
    for (;;) {
      const void* parentHandle = c->record.reference.parent;
      auto p = index_.find(parentHandle);
      bool cycle = false;
      if (p != index_.end())
        for (Node* up = p->second; up && !cycle; up = up->parent) cycle = up == c;
      if (cycle) {
        // A reference that is its own ancestor is left out.
        drop(c);
        break;
      }
      if (p != index_.end()) {
        c->parent = p->second;
        p->second->children.push_back(c);
        markCarrying(p->second);
        break;
      }
      Node* parent = make();
      c->parent = parent;
      parent->children.push_back(c);
      index_[parentHandle] = parent;
      if (viewer::get_classification_reference_data(pluginId_, parentHandle, &parent->record.reference)) {
        parent->carriesData = true;
        c = parent;
        continue;
      }
      if (viewer::get_classification_data(pluginId_, parentHandle, &parent->record.classification)) {
        parent->isClassification = true;
        parent->carriesData = true;
        roots_.push_back(parent);
        break;
      }
      // Neither a reference nor a classification: the chain is left out; the parent handle stays
      // known, outside the tree, so that references under it never appear.
      parent->children.clear();
      c->parent = nullptr;
      drop(c);
      parent->carriesData = false;
      break;
    }
  }
}

Iterator::Node* Iterator::nextInTree(Node* node) {
  if (!node->children.empty()) return node->children.front();
  while (node) {
    Node* parent = node->parent;
    if (parent) {
      auto& s = parent->children;
      auto it = std::find(s.begin(), s.end(), node);
      if (it != s.end() && ++it != s.end()) return *it;
    }
    node = parent;
  }
  return nullptr;
}

void Iterator::start(viewer::ObjectId id) {
  objectId_ = id;
  currentClassification_ = nullptr;
  build();
  current_ = roots_.empty() ? nullptr : roots_.front();
  if (!current_) return;
  if (current_->carriesData) {
    if (current_->isClassification) currentClassification_ = current_;
  } else {
    next();
  }
}

void Iterator::next() {
  if (!current_) return;
  Node* n = current_;
  do {
    Node* following = nextInTree(n);
    if (!following) {
      // Past the last node under a root: the next root follows.
      Node* root = n;
      while (root->parent) root = root->parent;
      auto it = std::find(roots_.begin(), roots_.end(), root);
      following = (it != roots_.end() && ++it != roots_.end()) ? *it : nullptr;
    }
    n = following;
  } while (n && !n->carriesData);
  current_ = n;
  if (n && n->isClassification) currentClassification_ = n;
}

const viewer::ClassificationReference* Iterator::current() const {
  if (!current_ || current_->isClassification) return nullptr;
  return &current_->record.reference;
}

const viewer::Classification* Iterator::currentClassification() const {
  return currentClassification_ ? &currentClassification_->record.classification : nullptr;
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
