/*
 * Tests the intrusive tree of Smp_Node objects held by Smp_Tree: linking and unlinking, the state
 * bits, the visible walk, sorting, cloning, the iterator and freeing. Most tests build a fresh
 * Fixture, act on it, then compare the printed shape and run checkTree, which walks every link and
 * checks parent, sibling, level and tree pointers and that the tree's count matches the nodes
 * reached. A replacement qsort that reverses equal keys makes sure no sort leans on the C
 * library's order, and a small-stack thread shows a very deep tree is relinked and freed without
 * recursion.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/base/tree.h"

namespace {

// The smallest node with an id; its clone answers a new node with the same id, so a copy can be
// compared with the original by shape.
struct N : Smp_Node {
  explicit N(int i) : id(i) {}
  Smp_Node* clone(Smp_Clone_Callback) const override { return new N(id); }
  int id;
};
// Valid only for nodes built as N; the Counted and plain nodes below never reach it.
int idOf(const Smp_Node* n) { return static_cast<const N*>(n)->id; }

// "1(2 3(4)) 5": ids in pre-order, children in parentheses.
std::string shape(const Smp_Node* first) {
  std::string s;
  for (const Smp_Node* n = first; n; n = n->nextSibling) {
    if (!s.empty()) s += ' ';
    s += std::to_string(idOf(n));
    if (n->firstChild) s += "(" + shape(n->firstChild) + ")";
  }
  return s;
}

// Every link, level and tree pointer of a sibling chain and its subtrees; answers the nodes.
int checkChain(const Smp_Node* first, const Smp_Node* parent, std::uint16_t level, const Smp_Tree* tree) {
  int n = 0;
  const Smp_Node* prev = nullptr;
  // prev trails c, so after the loop it holds the last sibling, which must be the parent's
  // lastChild.
  for (const Smp_Node* c = first; c; prev = c, c = c->nextSibling) {
    EXPECT_EQ(c->parent, parent) << idOf(c);
    EXPECT_EQ(c->prevSibling, prev) << idOf(c);
    EXPECT_EQ(c->level, level) << idOf(c);
    EXPECT_EQ(c->tree, tree) << idOf(c);
    // A node has both child ends or neither.
    EXPECT_EQ(c->firstChild == nullptr, c->lastChild == nullptr) << idOf(c);
    if (c->firstChild) {
      EXPECT_EQ(c->firstChild->prevSibling, nullptr);
      EXPECT_EQ(c->lastChild->nextSibling, nullptr);
    }
    // Counts the node itself plus its subtree; children sit one level deeper, so a root is level 0
    // and a grandchild level 2.
    n += 1 + checkChain(c->firstChild, c, static_cast<std::uint16_t>(level + 1), tree);
  }
  // Roots have no parent to check; checkTree compares the last root with lastRoot instead.
  if (parent) {
    EXPECT_EQ(parent->lastChild, prev);
  }
  return n;
}
void checkTree(const Smp_Tree& t) {
  if (t.first) {
    EXPECT_EQ(t.first->prevSibling, nullptr);
  }
  const Smp_Node* last = t.first;
  while (last && last->nextSibling) last = last->nextSibling;
  EXPECT_EQ(t.lastRoot, last);
  // The count reached by walking must equal t.count, so any operation that forgets to update the
  // count shows up here.
  EXPECT_EQ(checkChain(t.first, nullptr, 0, &t), t.count);
}
void checkDetached(const Smp_Node* n) {
  EXPECT_EQ(n->parent, nullptr);
  EXPECT_EQ(n->prevSibling, nullptr);
  EXPECT_EQ(n->nextSibling, nullptr);
  // A detached node is a level-0 node with no tree, and each descendant is one level deeper with
  // no tree either.
  checkChain(n, nullptr, 0, nullptr);
}

// A tree 1(2 3(4 5)) 6(7).
struct Fixture {
  Smp_Tree t;
  N* n[8] = {};
  Fixture() {
    // Nodes 1 to 7 are kept in n[] so cases can reach any of them; n[0] stays null.
    for (int i = 1; i < 8; ++i) n[i] = new N(i);
    t.addRoot(n[1]);
    n[1]->addLastChild(n[2]);
    n[1]->addLastChild(n[3]);
    n[3]->addLastChild(n[4]);
    n[3]->addLastChild(n[5]);
    t.addRoot(n[6]);
    // On a childless node addFirstChild has the same effect as addLastChild.
    n[6]->addFirstChild(n[7]);
  }
};

TEST(Tree, LinkOperationsKeepEveryInvariant) {
  struct Case {
    const char* what;
    std::function<Smp_Node*(Fixture&)> op;  // answers a node that op detached (or null)
    const char* shape;
  } cases[] = {
      {"built", [](Fixture&) -> Smp_Node* { return nullptr; }, "1(2 3(4 5)) 6(7)"},
      {"addFirstChild", [](Fixture& f) -> Smp_Node* { f.n[3]->addFirstChild(new N(8)); return nullptr; },
       "1(2 3(8 4 5)) 6(7)"},
      {"insertBefore first child", [](Fixture& f) -> Smp_Node* { f.n[2]->insertBefore(new N(8)); return nullptr; },
       "1(8 2 3(4 5)) 6(7)"},
      {"insertBefore first root", [](Fixture& f) -> Smp_Node* { f.n[1]->insertBefore(new N(8)); return nullptr; },
       "8 1(2 3(4 5)) 6(7)"},
      {"insertAfter last child", [](Fixture& f) -> Smp_Node* { f.n[5]->insertAfter(new N(8)); return nullptr; },
       "1(2 3(4 5 8)) 6(7)"},
      {"appendSibling of a root", [](Fixture& f) -> Smp_Node* { f.n[1]->appendSibling(new N(8)); return nullptr; },
       "1(2 3(4 5)) 6(7) 8"},
      {"insertAfter last root, then addRoot",
       [](Fixture& f) -> Smp_Node* { f.n[6]->insertAfter(new N(8)); f.t.addRoot(new N(9)); return nullptr; },
       "1(2 3(4 5)) 6(7) 8 9"},
      {"unlink last root, then addRoot",
       [](Fixture& f) -> Smp_Node* { f.n[6]->unlink(); f.t.addRoot(new N(8)); return f.n[6]; }, "1(2 3(4 5)) 8"},
      {"delete last root, then addRoot",
       [](Fixture& f) -> Smp_Node* { delete f.n[6]; f.t.addRoot(new N(8)); return nullptr; }, "1(2 3(4 5)) 8"},
      {"delete every root, then addRoot",
       [](Fixture& f) -> Smp_Node* { f.t.clear(); f.t.addRoot(new N(8)); return nullptr; }, "8"},
      {"unlink a subtree", [](Fixture& f) -> Smp_Node* { f.n[3]->unlink(); return f.n[3]; }, "1(2) 6(7)"},
      {"unlink first root", [](Fixture& f) -> Smp_Node* { f.n[1]->unlink(); return f.n[1]; }, "6(7)"},
      {"unlink only child", [](Fixture& f) -> Smp_Node* { f.n[7]->unlink(); return f.n[7]; }, "1(2 3(4 5)) 6"},
      {"move a subtree under another root",
       [](Fixture& f) -> Smp_Node* { f.n[3]->unlink(); f.n[7]->addLastChild(f.n[3]); return nullptr; },
       "1(2) 6(7(3(4 5)))"},
      {"move a root before a child",
       [](Fixture& f) -> Smp_Node* { f.n[6]->unlink(); f.n[4]->insertBefore(f.n[6]); return nullptr; },
       "1(2 3(6(7) 4 5))"},
      {"delete an attached subtree", [](Fixture& f) -> Smp_Node* { delete f.n[3]; return nullptr; }, "1(2) 6(7)"},
      {"deleteChildren", [](Fixture& f) -> Smp_Node* { f.n[1]->deleteChildren(); return nullptr; }, "1 6(7)"},
      {"addLastChild takes a chain along",
       [](Fixture& f) -> Smp_Node* {
         // A hand-made chain of two detached siblings; addLastChild links the whole chain, not
         // only a, giving 2(8 9).
         auto* a = new N(8);
         auto* b = new N(9);
         a->nextSibling = b;
         b->prevSibling = a;
         f.n[2]->addLastChild(a);
         return nullptr;
       },
       "1(2(8 9) 3(4 5)) 6(7)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    // Each case gets a fresh Fixture, so cases cannot affect one another.
    Smp_Node* detached = c.op(f);
    EXPECT_EQ(shape(f.t.first), c.shape);
    checkTree(f.t);
    // An unlinked node belongs to no tree any more, so the test checks it is fully detached and
    // frees it itself.
    if (detached) {
      checkDetached(detached);
      delete detached;
    }
  }
}

TEST(Tree, StateBitsAreIndependentOfTheFlags) {
  N n(1);
  n.setExpanded(true);
  n.setChecked(true);
  n.setState(2);
  EXPECT_EQ(n.getState(), 2);
  EXPECT_TRUE(n.isExpanded());
  EXPECT_TRUE(n.isChecked());
  n.setState(7);  // only two bits
  EXPECT_EQ(n.getState(), 3);
  // The expanded and checked flags sit beside the two state bits; setState masked 7 to 3 without
  // touching them.
  EXPECT_EQ(n.flags, Smp_Node::expandedFlag | Smp_Node::checkedFlag | 3);
}

TEST(Tree, NextVisibleSkipsHiddenCollapsedAndChildrenHidden) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> setUp;
    const char* walk;
  } cases[] = {
      {"all expanded", [](Fixture& f) { for (int i = 1; i < 8; ++i) f.n[i]->setExpanded(true); }, "1 2 3 4 5 6 7"},
      {"collapsed 3", [](Fixture& f) {
         // Every node except 3 expanded, so 3 is listed but its children 4 and 5 are passed over.
         for (int i = 1; i < 8; ++i) f.n[i]->setExpanded(i != 3);
       }, "1 2 3 6 7"},
      {"children of 1 hidden, though expanded", [](Fixture& f) {
         for (int i = 1; i < 8; ++i) f.n[i]->setExpanded(true);
         f.n[1]->setChildrenHidden(true);
       }, "1 6 7"},
      {"hidden 3 with its subtree", [](Fixture& f) {
         for (int i = 1; i < 8; ++i) f.n[i]->setExpanded(true);
         f.n[3]->setHidden(true);
       }, "1 2 6 7"},
      {"hidden last child of a collapsed node's neighbour", [](Fixture& f) {
         for (int i = 1; i < 8; ++i) f.n[i]->setExpanded(true);
         f.n[5]->setHidden(true);
         // With 5 and 6 hidden the walk ends after 4: 5 is skipped, and 7 goes with its hidden
         // parent 6.
         f.n[6]->setHidden(true);
       }, "1 2 3 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.setUp(f);
    std::string walk;
    // nextVisible gives the next node in pre-order, entering the children only of an expanded node
    // whose children are not hidden, and skipping hidden nodes with their subtrees.
    for (Smp_Node* n = f.t.first; n; n = n->nextVisible()) walk += (walk.empty() ? "" : " ") + std::to_string(idOf(n));
    EXPECT_EQ(walk, c.walk);
  }
}

int byIdDesc(const void* a, const void* b) {
  // qsort-style: positive when a's id is smaller, so higher ids come first; the ids are small, so
  // the subtraction cannot overflow.
  return idOf(*static_cast<Smp_Node* const*>(b)) - idOf(*static_cast<Smp_Node* const*>(a));
}

TEST(Tree, SortingRelinksChildrenAndKeepsCounts) {
  Fixture f;
  // Sorting from the tree sorts every node's children recursively but leaves the roots in place.
  f.t.sortChildren(byIdDesc);
  EXPECT_EQ(shape(f.t.first), "1(3(5 4) 2) 6(7)");  // roots keep their order
  checkTree(f.t);

  Fixture g;
  // false limits the sort to 1's own children, so 3 keeps 4 5.
  g.n[1]->sortChildren(byIdDesc, false);
  EXPECT_EQ(shape(g.t.first), "1(3(4 5) 2) 6(7)");
  g.n[6]->sortChildren(byIdDesc, false);  // one child, not recursive: unchanged
  g.n[1]->sortChildren(nullptr, true);    // no comparator: nothing
  EXPECT_EQ(shape(g.t.first), "1(3(4 5) 2) 6(7)");
  checkTree(g.t);

  // Stable: equal keys keep their order.
  Smp_Tree t;
  auto* root = t.addRoot(new N(0));
  for (int id : {31, 12, 32, 11, 33}) root->addLastChild(new N(id));
  // The key is the tens digit: 31, 32, 33 share key 3 and 12, 11 share key 1; the stable sort
  // keeps each group in insertion order.
  root->stableSortChildren([](const Smp_Node* a, const Smp_Node* b) { return idOf(a) / 10 < idOf(b) / 10; }, true);
  EXPECT_EQ(shape(t.first), "0(12 11 31 32 33)");
  checkTree(t);
}

}  // namespace

// A C library whose qsort orders equal keys its own way (here: each run of equal keys comes out
// reversed). The C standard allows it, so no sort of the tree may rely on its qsort's order.
extern "C" void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  auto* b = static_cast<unsigned char*>(base);
  std::vector<unsigned char> kept(size);
  for (size_t i = 1; i < count; ++i) {
    // Stepping left past every element that compares >= 0 puts the new element before its equals,
    // so each run of equal keys ends up reversed: 11 then 12 by tens comes out 12, 11.
    size_t j = i;
    while (j > 0 && compare(b + (j - 1) * size, b + i * size) >= 0) --j;
    if (j == i) continue;
    // The element is saved, the block from j to i-1 moves up one slot with memmove because the
    // ranges overlap, and the saved element goes in at j.
    std::memcpy(kept.data(), b + i * size, size);
    std::memmove(b + (j + 1) * size, b + j * size, (i - j) * size);
    std::memcpy(b + j * size, kept.data(), size);
  }
}

namespace {

// Children in every kind of order, odd and even in number: both sorts give the ordered chain with
// every link mended and equal keys (the tens here) in their order.
TEST(Tree, SortingOrdersChildrenInAnyStartingOrder) {
  struct Case {
    std::vector<int> ids;
    const char* byTens;  // ascending by id / 10
  } cases[] = {
      {{21, 10}, "0(10 21)"},
      {{10, 21}, "0(10 21)"},
      {{32, 21, 10}, "0(10 21 32)"},
      {{10, 21, 32, 43}, "0(10 21 32 43)"},
      {{43, 32, 21, 10}, "0(10 21 32 43)"},
      {{43, 10, 32, 21, 54}, "0(10 21 32 43 54)"},
      {{31, 12, 32, 11, 33}, "0(12 11 31 32 33)"},
      {{33, 32, 31, 12, 11}, "0(12 11 33 32 31)"},  // descending, but with equal keys
      {{11, 12, 31, 32, 33}, "0(11 12 31 32 33)"},
  };
  // The same tens key as the stable sort's, in qsort form, so sortChildren must give the same
  // order despite the reversing qsort above.
  auto byTens = [](const void* a, const void* b) {
    return idOf(*static_cast<Smp_Node* const*>(a)) / 10 - idOf(*static_cast<Smp_Node* const*>(b)) / 10;
  };
  for (const auto& c : cases) {
    std::string from;
    for (int id : c.ids) from += std::to_string(id) + ' ';
    SCOPED_TRACE(from);
    // Both sorts run on a tree freshly built from the same ids and must give the identical chain.
    for (bool stable : {false, true}) {
      Smp_Tree t;
      auto* root = t.addRoot(new N(0));
      for (int id : c.ids) root->addLastChild(new N(id));
      if (stable)
        root->stableSortChildren([](const Smp_Node* a, const Smp_Node* b) { return idOf(a) / 10 < idOf(b) / 10; }, true);
      else
        root->sortChildren(byTens, true);
      EXPECT_EQ(shape(t.first), c.byTens) << (stable ? "stableSortChildren" : "sortChildren");
      checkTree(t);
    }
  }
}

TEST(Tree, CloneSubtreeCopiesShapeAndCallsBack) {
  Fixture f;
  static int calls;
  calls = 0;
  // Called once per copied node with the original and its copy; 1's subtree holds 1 to 5, so five
  // calls.
  Smp_Node* copy = f.n[1]->cloneSubtree([](const Smp_Node* o, Smp_Node* c) {
    EXPECT_EQ(idOf(o), idOf(c));
    ++calls;
  });
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(shape(copy), "1(2 3(4 5))");
  checkDetached(copy);
  // The copy joins as a third root: 7 nodes plus 5 copied gives 12.
  f.t.addRoot(copy);
  checkTree(f.t);
  EXPECT_EQ(f.t.count, 12);

  Smp_Node plain;  // the base clone copies nothing
  plain.addLastChild(new Smp_Node());
  EXPECT_EQ(plain.cloneSubtree(nullptr), nullptr);
}

TEST(Tree, IteratorWalksTheSubtreeOrTheFollowingSiblings) {
  Fixture f;
  struct Odd : Smp_Node_Iterator<Smp_Node, Smp_Node> {
    using Smp_Node_Iterator::Smp_Node_Iterator;
    // accept filters which nodes the walk yields; odd ids only, so from 1 the walk gives 1 3 5.
    bool accept() override { return idOf(current) % 2 == 1; }
  };
  auto walk = [](auto& it, Smp_Node* start) {
    std::string s;
    for (Smp_Node* n = it.first(start); n; n = it.next()) s += std::to_string(idOf(n));
    return s;
  };
  // sub walks start and its subtree only; sib(true) also walks the siblings after start with their
  // subtrees.
  Smp_Node_Iterator<Smp_Node, Smp_Node> sub, sib(true);
  Odd odd;
  EXPECT_EQ(walk(sub, f.n[3]), "345");
  EXPECT_EQ(walk(sib, f.n[3]), "345");  // no sibling after 3
  EXPECT_EQ(walk(sib, f.n[2]), "2345");
  EXPECT_EQ(walk(sub, f.n[4]), "4");
  EXPECT_EQ(walk(sib, f.n[4]), "45");
  EXPECT_EQ(walk(sub, f.n[1]), "12345");
  EXPECT_EQ(walk(sib, f.n[1]), "1234567");
  EXPECT_EQ(walk(odd, f.n[1]), "135");
  // From 2 the subtree is just 2, which is even, so nothing is accepted.
  EXPECT_EQ(walk(odd, f.n[2]), "");
  EXPECT_EQ(sub.first(nullptr), nullptr);
}

TEST(Tree, LockedUpdateRecountsOnceAndTreeDeletionFreesAll) {
  Fixture f;
  // While locked, deletions leave count alone; unlockUpdate recounts once: 7 nodes minus 3, 4, 5
  // and 7 leaves 3.
  f.t.lockUpdate();
  delete f.n[3];
  delete f.n[7];
  EXPECT_EQ(f.t.count, 7);  // not counted while locked
  f.t.unlockUpdate();
  EXPECT_EQ(f.t.count, 3);
  checkTree(f.t);

  static int alive;
  alive = 0;
  struct Counted : Smp_Node {
    Counted() { ++alive; }
    ~Counted() override { --alive; }
  };
  {
    Smp_Tree t;
    for (int r = 0; r < 3; ++r) {
      Smp_Node* root = t.addRoot(new Counted);
      // Three roots, each with three children that each have one child: 3 × (1 + 3 × 2) = 21.
      for (int c = 0; c < 3; ++c) root->addLastChild(new Counted)->addLastChild(new Counted);
    }
    EXPECT_EQ(t.count, 21);
    EXPECT_EQ(alive, 21);
  }
  // Leaving the scope destroyed the tree, which deleted every node it held.
  EXPECT_EQ(alive, 0);
  f.t.clear();
  EXPECT_EQ(f.t.first, nullptr);
  EXPECT_EQ(f.t.count, 0);
}

// Runs f on a thread with a small stack, which a walk that recurses once a level overflows.
void onSmallStack(void (*f)()) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 256 KiB is too little for 20,000 nested calls, so a walk that recursed per level would crash
  // the thread instead of passing.
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  // The lambda captures nothing, so it converts to the thread entry function; f travels through
  // the void* argument.
  ASSERT_EQ(pthread_create(
                &thread, &attr, [](void* p) -> void* { reinterpret_cast<void (*)()>(p)(); return nullptr; },
                reinterpret_cast<void*>(f)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// A chain 20,000 levels deep is linked into a tree, moved out of it and in again, and freed, with
// its counts and levels kept, all without recursion.
TEST(Tree, ADeepTreeIsRelinkedAndFreedWithoutRecursion) {
  static int alive;
  alive = 0;
  struct Counted : Smp_Node {
    Counted() { ++alive; }
    ~Counted() override { --alive; }
  };
  onSmallStack([] {
    constexpr int kDepth = 20000;
    Smp_Tree t;
    Smp_Node* root = t.addRoot(new Counted);
    Smp_Node* deepest = root;
    Smp_Node* middle = nullptr;
    // Builds a single chain: the root at level 0, deepest at level kDepth-1.
    for (int i = 1; i < kDepth; ++i) {
      deepest = deepest->addLastChild(new Counted);
      if (i == kDepth / 2) middle = deepest;
    }
    middle->addLastChild(new Counted);  // a branch half way down
    // kDepth chain nodes plus the branch: 20,001.
    EXPECT_EQ(t.count, kDepth + 1);
    EXPECT_EQ(deepest->level, kDepth - 1);
    Smp_Node* top = root->firstChild;
    // Unlinking the root's only child takes 20,000 nodes out; their levels drop by one and their
    // tree pointers clear, leaving the root alone.
    top->unlink();
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(deepest->level, kDepth - 2);
    EXPECT_EQ(deepest->tree, nullptr);
    // Relinking under a new root restores levels and tree pointers: the new root, the old root and
    // 20,000 moved nodes make 20,002.
    t.addRoot(new Counted)->addLastChild(top);
    EXPECT_EQ(t.count, kDepth + 2);
    EXPECT_EQ(deepest->level, kDepth - 1);
    EXPECT_EQ(deepest->tree, &t);
    // Deleting the first root frees only itself; the second root keeps its subtree.
    delete root;
    EXPECT_EQ(t.count, kDepth + 1);
    EXPECT_EQ(alive, kDepth + 1);
  });
  // The tree went out of scope on the thread, freeing every node left.
  EXPECT_EQ(alive, 0);
}

}  // namespace
