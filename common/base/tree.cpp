/*
 * An intrusive tree: each Smp_Node links parent, first and last child and both siblings and caches
 * its level and owning Smp_Tree, which keeps the first and last root and a node count. Linking
 * calls setLevel, which stamps the moved subtree and adds its nodes to the count; unlink removes
 * them unless updateLock is raised, and unlockUpdate recounts once the lock reaches zero. Sorting
 * collects a node's children into an array, orders it and relinks the chain.
 */
#include "common/base/tree.h"

#include <algorithm>

#include "common/base/buffers.h"

// Leaves first, walking down and back up, so that a deep tree is freed without recursion.
Smp_Node::~Smp_Node() {
  // Descends to a leaf and deletes it, whose unlink advances its parent's first child, then
  // carries on from the parent: for this→A→B, B goes, then A, then firstChild is null.
  for (Smp_Node* n = firstChild; n;) {
    while (n->firstChild) n = n->firstChild;
    Smp_Node* up = n->parent;
    delete n;
    n = up == this ? firstChild : up;
  }
  unlink();
}

// The base class makes no copy, so cloneSubtree of plain nodes answers null and deletes any copies
// made for children.
Smp_Node* Smp_Node::clone(Smp_Clone_Callback) const { return nullptr; }

Smp_Node* Smp_Node::cloneSubtree(Smp_Clone_Callback callback) const {
  Smp_Node* copy = clone(callback);
  if (callback && copy) callback(this, copy);
  for (Smp_Node* c = firstChild; c; c = c->nextSibling) {
    Smp_Node* sub = c->cloneSubtree(callback);
    if (!sub) continue;
    if (copy) copy->addLastChild(sub);
    else delete sub;  // a copy without a parent to take it
  }
  return copy;
}

int Smp_Node::dump(int) const { return 0; }

Smp_Node* Smp_Node::addFirstChild(Smp_Node* node) {
  node->parent = this;
  if (firstChild) {
    node->nextSibling = firstChild;
    firstChild->prevSibling = node;
    firstChild = node;
  } else {
    firstChild = lastChild = node;
  }
  node->setLevel(static_cast<std::uint16_t>(level + 1), tree);
  return node;
}

Smp_Node* Smp_Node::addLastChild(Smp_Node* node) {
  node->prevSibling = lastChild;
  if (lastChild) lastChild->nextSibling = node;
  else firstChild = node;
  // Siblings chained behind the node come along, each with this parent, level and tree.
  Smp_Node* end = node;
  for (Smp_Node* n = node; n; n = n->nextSibling) {
    n->parent = this;
    n->setLevel(static_cast<std::uint16_t>(level + 1), tree);
    end = n;
  }
  lastChild = end;
  return node;
}

Smp_Node* Smp_Node::insertBefore(Smp_Node* node) {
  node->parent = parent;
  node->prevSibling = prevSibling;
  node->nextSibling = this;
  if (prevSibling) prevSibling->nextSibling = node;
  prevSibling = node;
  if (parent && parent->firstChild == this) parent->firstChild = node;
  // Roots have no parent, so inserting before the first root moves the tree's first pointer.
  if (!parent && tree && tree->first == this) tree->first = node;
  node->setLevel(level, tree);
  return node;
}

Smp_Node* Smp_Node::insertAfter(Smp_Node* node) {
  node->parent = parent;
  node->prevSibling = this;
  node->nextSibling = nextSibling;
  if (nextSibling) nextSibling->prevSibling = node;
  nextSibling = node;
  if (parent && parent->lastChild == this) parent->lastChild = node;
  if (!parent && tree && tree->lastRoot == this) tree->lastRoot = node;
  node->setLevel(level, tree);
  return node;
}

Smp_Node* Smp_Node::appendSibling(Smp_Node* node) { return lastSibling()->insertAfter(node); }

void Smp_Node::unlink() {
  if (prevSibling) prevSibling->nextSibling = nextSibling;
  else if (parent) parent->firstChild = nextSibling;
  else if (tree && tree->first == this) tree->first = nextSibling;
  if (nextSibling) nextSibling->prevSibling = prevSibling;
  else if (parent) parent->lastChild = prevSibling;
  if (!parent && tree && tree->lastRoot == this) tree->lastRoot = prevSibling;
  nextSibling = prevSibling = parent = nullptr;
  // A leaf leaves the count by one; a node with children triggers a recount, which no longer
  // reaches it. With updateLock raised nothing changes until unlockUpdate.
  if (tree && tree->updateLock == 0) {
    if (firstChild) tree->recount();
    else --tree->count;
  }
  setLevel(0, nullptr);
}

// Each delete unlinks the child, so firstChild moves on until none is left.
void Smp_Node::deleteChildren() {
  while (firstChild) delete firstChild;
}

Smp_Node* Smp_Node::lastSibling() const {
  if (parent) return parent->lastChild;
  // For a root, starts from the tree's last root when it is known, else walks the sibling chain.
  const Smp_Node* n = tree && tree->lastRoot ? tree->lastRoot : this;
  while (n->nextSibling) n = n->nextSibling;
  return const_cast<Smp_Node*>(n);
}

Smp_Node* Smp_Node::next() const { return firstChild ? firstChild : nextSkipChildren(); }

Smp_Node* Smp_Node::nextSkipChildren() const {
  // Climbs until an ancestor has a next sibling; roots are chained as siblings, so null comes only
  // after the last root's subtree.
  for (const Smp_Node* n = this; n; n = n->parent)
    if (n->nextSibling) return n->nextSibling;
  return nullptr;
}

// Hidden or collapsed children are skipped, and so is every following node that is hidden,
// together with its subtree.
Smp_Node* Smp_Node::nextVisible() const {
  Smp_Node* c;
  if (isChildrenHidden()) c = nextSibling ? nextSibling : nextSkipChildren();
  else c = isExpanded() ? next() : nextSkipChildren();
  while (c && c->isHidden()) c = c->nextSkipChildren();
  return c;
}

// The subtree is walked in pre-order without recursion: a deep one needs no stack.
void Smp_Node::setLevel(std::uint16_t l, Smp_Tree* t) {
  level = l;
  tree = t;
  if (t) ++t->count;
  // Each descendant takes its parent's new level plus one; the walk goes down to first children
  // and, at a leaf, up to the nearest ancestor below this with a next sibling.
  for (Smp_Node* n = firstChild; n && n != this;) {
    n->level = static_cast<std::uint16_t>(n->parent->level + 1);
    n->tree = t;
    if (t) ++t->count;
    if (n->firstChild) {
      n = n->firstChild;
      continue;
    }
    while (n != this && !n->nextSibling) n = n->parent;
    if (n != this) n = n->nextSibling;
  }
}

int Smp_Node::childCount() const {
  int n = 0;
  for (Smp_Node* c = firstChild; c; c = c->nextSibling) ++n;
  return n;
}

// Expects n of at least 1; the sorts call it only with two or more children.
void Smp_Node::relinkChildren(Smp_Node** nodes, int n) {
  for (int i = 0; i < n; ++i) {
    nodes[i]->prevSibling = i > 0 ? nodes[i - 1] : nullptr;
    nodes[i]->nextSibling = i + 1 < n ? nodes[i + 1] : nullptr;
  }
  firstChild = nodes[0];
  lastChild = nodes[n - 1];
}

namespace {

// The children of a node in order, each passed to visit first. The chain is walked from both
// ends at once: when the siblings lie scattered in memory (as after a sort) the two chains of
// loads wait on memory side by side.
template <class Visit>
void collectChildren(const Smp_Node* parent, Dptr_vct& nodes, Visit visit) {
  Dptr_vct tail(sizeof(Smp_Node*), 16);
  Smp_Node* a = parent->firstChild;
  Smp_Node* b = parent->lastChild;
  for (;;) {
    visit(a);
    nodes.add(&a);
    if (a == b) break;
    // For 1..5: 1 goes to nodes and 5 to tail, then 2 and 4, then a meets b at 3; for 1..4 the
    // loop stops when 2's next is 3. The reversed tail then completes the order.
    if (a->nextSibling == b) {
      visit(b);
      nodes.add(&b);
      break;
    }
    visit(b);
    tail.add(&b);
    a = a->nextSibling;
    b = b->prevSibling;
  }
  for (int i = tail.count - 1; i >= 0; --i) nodes.add(tail.at(i));
}

// Orders n nodes by before with fullSort, unless they are in order already (n - 1 comparisons)
// or strictly descending (the same sort the other way), which a reversal orders.
template <class Before, class FullSort>
void sortNodes(Smp_Node** a, int n, Before before, FullSort fullSort) {
  int i = 1;
  while (i < n && !before(a[i], a[i - 1])) ++i;
  if (i == n) return;
  if (i == 1) {
    int j = 2;
    while (j < n && before(a[j], a[j - 1])) ++j;
    if (j == n) {
      std::reverse(a, a + n);
      return;
    }
  }
  fullSort();
}

}  // namespace

void Smp_Node::sortChildren(Smp_Compare compare, bool recursive) {
  if (!compare || !firstChild) return;
  if (firstChild == lastChild) {
    if (recursive) firstChild->sortChildren(compare, true);
    return;
  }
  Dptr_vct nodes(sizeof(Smp_Node*), 16);
  collectChildren(this, nodes, [&](Smp_Node* c) {
    if (recursive && c->firstChild) c->sortChildren(compare, true);
  });
  auto** a = static_cast<Smp_Node**>(nodes.items);
  sortNodes(
      a, nodes.count, [compare](Smp_Node* const& x, Smp_Node* const& y) { return compare(&x, &y) < 0; },
      // stable whatever the C library's qsort would do: equal keys keep their order
      [&] {
        std::stable_sort(a, a + nodes.count, [compare](Smp_Node* const& x, Smp_Node* const& y) {
          return compare(&x, &y) < 0;
        });
      });
  relinkChildren(a, nodes.count);
}

void Smp_Node::stableSortChildren(Smp_Before before, bool recursive) {
  if (!before || !firstChild) return;
  if (firstChild == lastChild) {
    if (recursive) firstChild->stableSortChildren(before, true);
    return;
  }
  Dptr_vct nodes(sizeof(Smp_Node*), 16);
  collectChildren(this, nodes, [&](Smp_Node* c) {
    if (recursive && c->firstChild) c->stableSortChildren(before, true);
  });
  auto** a = static_cast<Smp_Node**>(nodes.items);
  auto by = [before](const Smp_Node* x, const Smp_Node* y) { return before(x, y); };
  sortNodes(a, nodes.count, by, [&] { std::stable_sort(a, a + nodes.count, by); });
  relinkChildren(a, nodes.count);
}

Smp_Tree::~Smp_Tree() {
  // Raising the lock lets each deleted root skip the count upkeep during teardown.
  updateLock = 1;
  clear();
}

Smp_Node* Smp_Tree::addRoot(Smp_Node* node) {
  node->tree = this;
  if (first) {
    first->lastSibling()->insertAfter(node);
  } else {
    first = node;
    node->setLevel(0, this);
  }
  lastRoot = node;
  return node;
}

void Smp_Tree::clear() {
  while (first) delete first;
}

void Smp_Tree::recount() {
  count = 0;
  for (Smp_Node* n = first; n; n = n->next()) ++count;
}

void Smp_Tree::sortChildren(Smp_Compare compare) {
  // Roots keep their order; only the children under each are sorted, all levels down.
  for (Smp_Node* r = first; r; r = r->nextSibling) r->sortChildren(compare, true);
}

void Smp_Tree::unlockUpdate() {
  if (--updateLock == 0) recount();
}
