// The common library's intrusive n-ary tree: nodes carry their own links, depth and display
// flags; a tree owns a chain of roots and counts their nodes.
#pragma once
#include <cstdint>

class Smp_Node;
class Smp_Tree;

// Receives pointers to two array elements, each a Smp_Node*; negative, zero or positive.
typedef int (*Smp_Compare)(const void* a, const void* b);
// Whether the first node goes before the second.
typedef bool (*Smp_Before)(const Smp_Node* a, const Smp_Node* b);
// Called with the original and its copy while a subtree is cloned.
typedef void (*Smp_Clone_Callback)(const Smp_Node* original, Smp_Node* copy);

class Smp_Node {
 public:
  enum : std::uint8_t {
    stateMask = 0x03,
    hiddenFlag = 0x04,
    childrenHiddenFlag = 0x08,
    expandedFlag = 0x10,
    checkedFlag = 0x20,
  };

  Smp_Node() = default;
  // Deletes every child, then unlinks the node.
  virtual ~Smp_Node();
  Smp_Node(const Smp_Node&) = delete;
  Smp_Node& operator=(const Smp_Node&) = delete;

  // Sorts the children by the comparator, equal ones in their order; a null comparator does nothing.
  virtual void sortChildren(Smp_Compare compare, bool recursive);
  // Copy of the node without links; the base answers null.
  virtual Smp_Node* clone(Smp_Clone_Callback callback) const;
  // Deep copy through clone; children whose copy is null are left out.
  virtual Smp_Node* cloneSubtree(Smp_Clone_Callback callback) const;
  virtual int getState() const { return flags & stateMask; }
  virtual void setState(int value) {
    flags = static_cast<std::uint8_t>((flags & ~stateMask) | (value & stateMask));
  }
  // Diagnostic output; the base writes nothing.
  virtual int dump(int depth) const;
  virtual bool isExpanded() const { return flags & expandedFlag; }
  virtual void setExpanded(bool on) { setFlag(expandedFlag, on); }

  // Links: each insert takes a detached node and answers it.
  Smp_Node* addFirstChild(Smp_Node* node);
  Smp_Node* addLastChild(Smp_Node* node);
  Smp_Node* insertBefore(Smp_Node* node);
  Smp_Node* insertAfter(Smp_Node* node);
  Smp_Node* appendSibling(Smp_Node* node);
  // Detaches the node with its subtree (levels counted from 0 again, no tree).
  void unlink();
  void deleteChildren();
  Smp_Node* lastSibling() const;
  // Pre-order walk.
  Smp_Node* next() const;
  Smp_Node* nextSkipChildren() const;
  // The next node a tree view shows: hidden subtrees, collapsed and children-hidden nodes'
  // children are skipped.
  Smp_Node* nextVisible() const;
  void setLevel(std::uint16_t level, Smp_Tree* tree);
  void stableSortChildren(Smp_Before before, bool recursive);

  bool isHidden() const { return flags & hiddenFlag; }
  void setHidden(bool on) { setFlag(hiddenFlag, on); }
  bool isChildrenHidden() const { return flags & childrenHiddenFlag; }
  void setChildrenHidden(bool on) { setFlag(childrenHiddenFlag, on); }
  bool isChecked() const { return flags & checkedFlag; }
  void setChecked(bool on) { setFlag(checkedFlag, on); }
  int childCount() const;

  Smp_Node* parent = nullptr;
  Smp_Node* firstChild = nullptr;
  Smp_Node* lastChild = nullptr;
  Smp_Node* prevSibling = nullptr;  // for roots: previous root
  Smp_Node* nextSibling = nullptr;  // for roots: next root
  Smp_Tree* tree = nullptr;
  std::uint16_t level = 0;
  std::uint8_t flags = 0;

 private:
  void setFlag(std::uint8_t bit, bool on) { flags = static_cast<std::uint8_t>(on ? flags | bit : flags & ~bit); }
  void relinkChildren(Smp_Node** nodes, int n);
};

class Smp_Tree {
 public:
  Smp_Tree() = default;
  // Locks the counting and deletes every root.
  virtual ~Smp_Tree();
  Smp_Tree(const Smp_Tree&) = delete;
  Smp_Tree& operator=(const Smp_Tree&) = delete;

  Smp_Node* addRoot(Smp_Node* node);
  void clear();
  void recount();
  // Sorts every root's children recursively; the root chain keeps its order.
  void sortChildren(Smp_Compare compare);
  void lockUpdate() { ++updateLock; }
  // Recounts when the lock returns to 0.
  void unlockUpdate();

  int count = 0;
  Smp_Node* first = nullptr;
  int updateLock = 0;
  // End of the root chain, kept by the link operations so that adding a root does not walk
  // the chain.
  Smp_Node* lastRoot = nullptr;
};

// Pre-order walk of a node's subtree (and, with withSiblings, of the following siblings'
// subtrees) that answers the nodes accept() takes.
template <class Start, class Node>
class Smp_Node_Iterator {
 public:
  explicit Smp_Node_Iterator(bool siblings = false) : withSiblings(siblings) {}
  virtual ~Smp_Node_Iterator() = default;
  virtual bool accept() { return true; }

  Node* first(Start* start) {
    current = start;
    if (!current) return nullptr;
    startLevel = current->level;
    if (accept()) return static_cast<Node*>(current);
    return next();
  }
  Node* next() {
    while (current) {
      current = current->next();
      if (!current || (withSiblings ? current->level < startLevel : current->level <= startLevel)) {
        current = nullptr;
        return nullptr;
      }
      if (accept()) return static_cast<Node*>(current);
    }
    return nullptr;
  }

  Smp_Node* current = nullptr;
  std::uint16_t startLevel = 0;
  bool withSiblings;
};
