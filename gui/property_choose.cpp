#include "gui/property_choose.h"

#include <algorithm>
#include <map>

#include "model/value.h"

namespace gui {

Node* Node::group(const String& caption) {
  exporter::Property p;
  p.kind = exporter::GroupEntry;
  p.name = caption;
  Node* node = new Node(p);
  node->setExpanded(true);
  return node;
}

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool takenProperty(const objects::Property& p, const TreeRequest& request) {
  const WCHAR* set = p.set ? p.set : u"";
  const WCHAR* name = p.name ? p.name : u"";
  bool own = objects::equalCodeUnits(set, u"Carbonet") || objects::equalCodeUnits(name, u"IfcEntity") ||
             objects::equalCodeUnits(name, u"Name");
  if (!own) return false;
  return request.mode != ChangePropertySet || request.callerName.str() == std::u16string_view(name);
}

exporter::Property leafOf(const objects::Property& p) {
  exporter::Property r;
  r.kind = exporter::PropertyValue;
  r.set = String(p.set ? p.set : u"");
  r.name = String(p.name ? p.name : u"");
  r.unit = p.unit ? String(AnsiString(p.unit)) : String();
  r.sampleValue = String(p.value.text ? p.value.text : u"");
  return r;
}

void relinkSorted(Smp_Node& parent, const std::function<bool(const Node*, const Node*)>& before) {
  std::vector<Node*> nodes;
  for (Smp_Node* c = parent.firstChild; c; c = c->nextSibling) nodes.push_back(static_cast<Node*>(c));
  for (Node* n : nodes)
    if (n->firstChild) relinkSorted(*n, before);
  if (nodes.size() < 2) return;
  std::stable_sort(nodes.begin(), nodes.end(), before);
  for (Node* n : nodes) n->unlink();
  for (Node* n : nodes) parent.addLastChild(n);
}

}  // namespace

int compareNatural(const String& as, const String& bs) {
  const std::u16string& a = as.str();
  const std::u16string& b = bs.str();
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t i0 = i, j0 = j;
      while (i0 < a.size() && a[i0] == u'0') ++i0;
      while (j0 < b.size() && b[j0] == u'0') ++j0;
      std::size_t i1 = i0, j1 = j0;
      while (i1 < a.size() && isDigit(a[i1])) ++i1;
      while (j1 < b.size() && isDigit(b[j1])) ++j1;
      if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0 ? -1 : 1;
      int c = a.compare(i0, i1 - i0, b, j0, j1 - j0);
      if (c != 0) return c < 0 ? -1 : 1;
      i = i1;
      j = j1;
      continue;
    }
    char16_t x = fold(a[i]), y = fold(b[j]);
    if (x != y) return exporter::compareLocale(String(std::u16string(1, x)), String(std::u16string(1, y)));
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void buildPropertyTree(Node& root, const objects::PropertyMap& available, const TreeRequest& request) {
  root.deleteChildren();
  auto passes = [&](const exporter::Property& p, bool alsoSet) { return !request.matches || request.matches(p, alsoSet); };
  if (request.mode == AddColumns) {
    SmartNode misc(Node::group(request.miscCaption));
    root.addLastChild(misc.get());
    exporter::Property link;
    link.kind = exporter::Link;
    link.name = request.linkCaption;
    if (passes(link, request.usePropertySets)) misc->addLastChild(new Node(link));
  }
  SmartNode group(Node::group(request.propertiesCaption));
  root.addLastChild(group.get());
  if (request.usePropertySets) {
    for (const auto& entry : available) {
      if (!takenProperty(entry.second, request)) continue;
      exporter::Property p = leafOf(entry.second);
      if (passes(p, true)) group->addLastChild(new Node(p));
    }
  } else {
    // The first taken entry of each name, in code-unit order of the names.
    std::map<std::u16string, exporter::Property> byName;
    for (const auto& entry : available) {
      if (!takenProperty(entry.second, request)) continue;
      exporter::Property p = leafOf(entry.second);
      byName.emplace(p.name.str(), p);
    }
    for (const auto& entry : byName)
      if (passes(entry.second, false)) group->addLastChild(new Node(entry.second));
  }
}

void sortPropertyTree(Node& root, int column, bool ascending) {
  auto key = [column](const Node* x, const Node* y) {
    return column == 2 ? compareNatural(x->property.name, y->property.name) < 0
                       : exporter::compareLocale(x->property.set, y->property.set) < 0;
  };
  std::function<bool(const Node*, const Node*)> before = [&](const Node* x, const Node* y) {
    return ascending ? key(x, y) : key(y, x);
  };
  for (Smp_Node* g = root.firstChild; g; g = g->nextSibling) relinkSorted(*g, before);
}

std::uint8_t deriveCheckStates(Node& node, const std::set<exporter::Property>& checked) {
  // Counts the leaves below the node and how many of them are checked.
  struct Count {
    std::size_t leaves = 0, on = 0;
  };
  std::function<Count(Node&)> walk = [&](Node& n) {
    Count total;
    for (Node* c = n.firstNode(); c; c = c->nextNode()) {
      if (c->firstChild || c->property.kind == exporter::GroupEntry) {
        Count sub = walk(*c);
        total.leaves += sub.leaves;
        total.on += sub.on;
      } else {
        ++total.leaves;
        if (checked.count(c->property)) ++total.on;
      }
    }
    n.checkState = total.on == 0 ? 0 : total.on == total.leaves ? 1 : 2;
    return total;
  };
  walk(node);
  return node.checkState;
}

}  // namespace gui
