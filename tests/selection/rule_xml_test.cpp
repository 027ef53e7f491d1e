// Selection rules, colours and gradients as XML elements: exact texts, round trips, absent
// items and malformed values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <Classes.hpp>
#include <XMLDoc.hpp>

#include "selection/predicate.h"

namespace {

using namespace predicate;

// The element an object writes, without indentation.
template <class T>
std::string xmlOf(const T& object) {
  // A fresh document gets a root with the object's own tag, and the object saves into it. Callers
  // compare exact texts, so attribute order and the self-closing forms are part of what is
  // checked.
  xml::Node root = NewXMLDocument()->AddChild(object.tagName());
  object.save(root);
  return root->GetXML().toUtf8();
}

// The root element of a document text.
xml::Node rootOf(const char* text) { return LoadXMLData(String::fromUtf8(text))->GetDocumentElement(); }

// Loads the object from the root element of a document text.
template <class T>
void loadFrom(T& object, const char* text) {
  // The object reads in place, so anything the element leaves out keeps the value it had before.
  object.load(rootOf(text));
}

// A Color attribute writes rgba as an unsigned decimal, so this value appears as 4278190335.
constexpr std::uint32_t kRed = 0xFF0000FFu;

// Negation and Active are written only when they differ from false and true. Operation is always
// written, and an empty value still writes a Value element.
TEST(RuleXml, ExactTextsOfSavedRules) {
  auto wall = std::make_unique<Entity>();
  wall->setValue(u"IfcWall");
  EXPECT_EQ(xmlOf(*wall), R"(<Entity Operation="Equal"><Value>IfcWall</Value></Entity>)");
  wall->active = false;
  wall->negation = true;
  EXPECT_EQ(xmlOf(*wall), R"(<Entity Negation="true" Active="false" Operation="Equal"><Value>IfcWall</Value></Entity>)");
  Name empty;
  EXPECT_EQ(xmlOf(empty), R"(<Name Operation="Match"><Value/></Name>)");

  Entity c;
  c.color.withChildren = false;
  // A colour with withChildren true and rgba unset writes no Color element, as the Name above
  // shows. Turning withChildren off is enough to write one.
  EXPECT_EQ(xmlOf(c), R"(<Entity Operation="Equal"><Color WithChildren="false"/><Value/></Entity>)");
  c.color.withChildren = true;
  c.color.rgba = kRed;
  EXPECT_EQ(xmlOf(c), R"(<Entity Operation="Equal"><Color Color="4278190335"/><Value/></Entity>)");

  SimpleProperty sp;
  sp.name = u"Width";
  sp.setOperation(GreaterEqual);
  sp.setValue(u"0,2");
  // The value text is stored as given, decimal comma included, not as the parsed number.
  EXPECT_EQ(xmlOf(sp), R"(<SimpleProperty Operation="GreaterEqual" Name="Width"><Value>0,2</Value></SimpleProperty>)");

  Bool b(true);
  b.children.push_back(std::make_unique<Material>());
  // Bool(true) writes Type="And".
  EXPECT_EQ(xmlOf(b), R"(<Bool Type="And"><Material Operation="Equal"><Value/></Material></Bool>)");

  predicate::Property p;
  // Defaults of a new Property: the name part is Equal, and the value and set parts are Any.
  EXPECT_EQ(xmlOf(p),
            R"(<Property><Name Operation="Equal"><Value/></Name><Value Operation="Any"><Value/></Value>)"
            R"(<Set Operation="Any"><Value/></Set></Property>)");
  Classification cl;
  EXPECT_EQ(xmlOf(cl),
            R"(<Classification><ClassificationName Operation="Equal"><Value/></ClassificationName>)"
            R"(<ClassificationReference Operation="Match"><Value/></ClassificationReference></Classification>)");

  List l;
  // The largest 64-bit id is written in full in decimal.
  l.ids = {18446744073709551615ull};
  EXPECT_EQ(xmlOf(l), R"(<List><Id>18446744073709551615</Id></List>)");

  Selector s;
  s.name = u"Walls";
  s.mode = Selected;
  std::string guid = GUIDToString(s.guid).toUtf8();
  // The guid is made when the Selector is made. The default Include is an Or holding one Entity
  // Any rule, and the empty Exclude and List are still written.
  EXPECT_EQ(xmlOf(s), R"(<Selector Guid=")" + guid +
                          R"(" Name="Walls" Mode="Selected"><Include Type="Or"><Entity Operation="Any"><Value/></Entity>)"
                          R"(</Include><Exclude Type="Or"/><List/></Selector>)");
}

TEST(RuleXml, ReadingQuirks) {
  Entity a;
  loadFrom(a, R"(<Entity Active="false"/>)");
  EXPECT_FALSE(a.active);
  // Booleans are read without regard to case and accept 1 and 0. Active="yes" is refused in a
  // later test.
  loadFrom(a, R"(<Entity Active="TRUE" Negation="1"/>)");
  EXPECT_TRUE(a.active);
  EXPECT_TRUE(a.negation);
  loadFrom(a, R"(<Entity Negation="0"/>)");
  EXPECT_FALSE(a.negation);

  Entity slab;
  // Text placed straight in the element, with no Value child, is read as the value, and a pattern
  // is compiled for it.
  loadFrom(slab, R"(<Entity Operation="Equal">IfcSlab</Entity>)");
  EXPECT_EQ(slab.value, String(u"IfcSlab"));
  EXPECT_TRUE(slab.pattern);
  Entity op;
  // An operation name in another case is not recognised and reads as Any.
  loadFrom(op, R"(<Entity Operation="equal"><Value>x</Value></Entity>)");
  EXPECT_EQ(op.operation, Any);
  // An empty value on a new rule compiles nothing.
  Name nothing;
  loadFrom(nothing, R"(<Name Operation="Match"><Value/></Name>)");
  EXPECT_FALSE(nothing.pattern);

  Bool b(true);
  // A Type that is not exactly "And" makes the Bool an Or. An absent Type keeps whatever isAnd
  // was.
  loadFrom(b, R"(<Bool Type="and"/>)");
  EXPECT_FALSE(b.isAnd);
  Bool keep(true);
  loadFrom(keep, R"(<Bool/>)");
  EXPECT_TRUE(keep.isAnd);

  Include inc;
  // Only rule elements become children. Loose text, the unknown Foo and a stray Value are skipped,
  // and Color sets the Include's own colour.
  loadFrom(inc, R"(<Include>text<Name Operation="Match"><Value>beam</Value></Name><Foo/><Value>x</Value><Color Color="5"/></Include>)");
  ASSERT_EQ(inc.children.size(), 1u);
  EXPECT_EQ(inc.children[0]->kind(), Kind::Name);
  EXPECT_EQ(inc.color.rgba, 5u);
  Bool withBool(false);
  // Child Bools are new objects, so one without a Type comes out as an Or.
  loadFrom(withBool, R"(<Bool><Bool Type="And"/><Bool/></Bool>)");
  ASSERT_EQ(withBool.children.size(), 2u);
  EXPECT_EQ(withBool.children[0]->kind(), Kind::And);
  EXPECT_EQ(withBool.children[1]->kind(), Kind::Or);

  Selector noInclude;
  loadFrom(noInclude, R"(<Selector Mode="Active"/>)");
  EXPECT_EQ(noInclude.mode, Active);
  // Without an Include element, the default include rule stays.
  EXPECT_EQ(noInclude.include.children.size(), 1u);
  Selector emptyInclude;
  loadFrom(emptyInclude, R"(<Selector Mode="nonsense"><Include/></Selector>)");
  // An unknown Mode reads as All. An empty Include element clears the children and leaves the
  // include without effect.
  EXPECT_EQ(emptyInclude.mode, All);
  EXPECT_TRUE(emptyInclude.include.children.empty());
  EXPECT_FALSE(emptyInclude.include.isEffective(false));

  List l;
  l.ids = {99};
  loadFrom(l, R"(<List><Id>12</Id><Id>abc</Id><id>5</id><Id>18446744073709551615</Id><Id>18446744073709551616</Id></List>)");
  // The list is replaced, so 99 is gone. "abc" reads as 0, the lowercase id element is skipped,
  // and the value one past the 64-bit maximum is dropped.
  EXPECT_EQ(l.ids, (std::unordered_set<std::uint64_t>{12, 0, 18446744073709551615ull}));

  predicate::Property p;
  loadFrom(p, R"(<Property><Value Operation="Greater"><Value>3</Value></Value></Property>)");
  EXPECT_EQ(p.valuePart.operation, Greater);
  // Only the Value part is present: it takes Greater and parses 3. The absent Name and Set parts
  // keep their defaults.
  EXPECT_EQ(p.valuePart.number, 3);
  EXPECT_EQ(p.namePart.operation, Equal);
  EXPECT_EQ(p.setPart.operation, Any);
}

TEST(GradientXml, TextsAndQuirks) {
  Gradient g;
  g.points.push_back(Point(0, 1.5, String()));
  g.points.push_back(Point());
  g.points.push_back(Point(kRed, DBL_MAX, u"Steel"));
  // Point() is unset and not written, and DBL_MAX means no value. Zero colour and empty text are
  // left out, and Value is printed with six decimals.
  EXPECT_EQ(xmlOf(g), R"(<Gradient><Point Value="1.500000"/><Point Color="4278190335" Text="Steel"/></Gradient>)");
  g.type = GradientType::Discreet;
  // The default type writes no Type attribute; Discreet does.
  EXPECT_EQ(xmlOf(g).substr(0, 26), R"(<Gradient Type="Discreet">)");
  EXPECT_FALSE(Gradient().isSet());
  EXPECT_FALSE(Point().isSet());
  // A point counts as set by its text alone.
  EXPECT_TRUE(Point(0, DBL_MAX, u"x").isSet());

  Gradient r;
  // "abc" reads as 0 and "2,5" as 2, since no decimal comma is taken here. Other reads as a point
  // too, with its text empty. Both points texted A go to the index, and listColor gives the later
  // one's colour, 7.
  loadFrom(r, R"(<Gradient Type="List"><Point Value="abc" Text="A"/><Point Value="2,5" Color="7" Text="A"/><Other Value="-1e3"/></Gradient>)");
  EXPECT_EQ(r.type, GradientType::List);
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_EQ(r.points[0].value, 0);
  EXPECT_EQ(r.points[1].value, 2);
  EXPECT_EQ(r.points[2].value, -1000);
  EXPECT_EQ(r.points[2].text, String());
  EXPECT_EQ(r.listColor(u"A"), 7u);
  // An unknown Type reads as Continuous. The absent points empty both the points and the text
  // index.
  loadFrom(r, R"(<Gradient Type="spiral"/>)");
  EXPECT_EQ(r.type, GradientType::Continuous);
  EXPECT_TRUE(r.points.empty());
  EXPECT_TRUE(r.textIndex.empty());
}

TEST(GradientXml, RoundTripAndAbsentType) {
  Gradient g;
  g.type = GradientType::Discreet;
  g.points.push_back(Point(kRed, -2.25, u"a"));
  g.points.push_back(Point());
  g.points.push_back(Point(0x01020304u, 1e6, String()));
  xml::Node root = NewXMLDocument()->AddChild(u"Gradient");
  g.save(root);
  Gradient back;
  // The unset middle point is not written, so two points come back. Their colour, value and text
  // all survive.
  back.load(root);
  EXPECT_EQ(back.type, GradientType::Discreet);
  ASSERT_EQ(back.points.size(), 2u);
  EXPECT_EQ(back.points[0].color, kRed);
  EXPECT_EQ(back.points[0].value, -2.25);
  EXPECT_EQ(back.points[0].text, String(u"a"));
  EXPECT_EQ(back.points[1].color, 0x01020304u);
  EXPECT_EQ(back.points[1].value, 1e6);
  EXPECT_EQ(back.listColor(u"a"), kRed);
  // An absent Type keeps the type the gradient had.
  loadFrom(back, R"(<Gradient><Point Value="1"/></Gradient>)");
  EXPECT_EQ(back.type, GradientType::Discreet);
  EXPECT_EQ(back.points.size(), 1u);
}

TEST(GradientXml, AMalformedValueLeavesTheGradientAsItWas) {
  Gradient g;
  g.type = GradientType::List;
  g.points.push_back(Point(kRed, 1, u"keep"));
  g.rebuildTextIndex();
  const std::string before = xmlOf(g);
  for (const char* bad : {R"(<Gradient Type="Discreet"><Point Color="red"/></Gradient>)",
                          R"(<Gradient><Point Value="1"/><Point Color="4294967296"/></Gradient>)",
                          R"(<Gradient><Point Color="-1"/></Gradient>)"}) {
    // Each text throws EConvertError, whether the colour is not a number, is beyond 32 bits or is
    // negative. The gradient's text, type and index stay as before, even when a valid point came
    // first.
    EXPECT_THROW(g.load(rootOf(bad)), EConvertError) << bad;
    EXPECT_EQ(xmlOf(g), before) << bad;
    EXPECT_EQ(g.listColor(u"keep"), kRed);
  }
}

// This selector uses every rule kind, an inactive rule, colours with and without withChildren, a
// nested Or, negated parts and a two-id list. It serves the round trip and the
// unchanged-on-failure checks below.
std::unique_ptr<Selector> sampleSelector() {
  auto s = std::make_unique<Selector>();
  s->name = u"Load-bearing \u0142ady";
  s->mode = Visible;
  s->negation = true;
  s->color.rgba = 0x80FF8000u;
  s->include.clear();
  s->include.isAnd = true;
  auto e = std::make_unique<Entity>();
  e->setValue(u"IfcWall");
  e->color.rgba = kRed;
  e->color.withChildren = false;
  s->include.children.push_back(std::move(e));
  auto sp = std::make_unique<SimpleProperty>();
  sp->name = u"LoadBearing";
  sp->setValue(u"true");
  sp->active = false;
  s->include.children.push_back(std::move(sp));
  auto inner = std::make_unique<Bool>(false);
  auto prop = std::make_unique<predicate::Property>();
  prop->namePart.setValue(u"Width");
  prop->valuePart.setOperation(GreaterEqual);
  prop->valuePart.setValue(u"2*0,1");
  prop->setPart.active = false;
  inner->children.push_back(std::move(prop));
  auto cls = std::make_unique<Classification>();
  cls->referencePart.setValue(u"21*");
  cls->namePart.negation = true;
  inner->children.push_back(std::move(cls));
  auto list = std::make_unique<List>();
  list->ids = {3, 1ull << 40};
  inner->children.push_back(std::move(list));
  s->include.children.push_back(std::move(inner));
  auto ex = std::make_unique<Description>();
  ex->setOperation(NotMatch);
  ex->setValue(u"temp?");
  s->exclude.children.push_back(std::move(ex));
  s->exclude.negation = true;
  s->list.ids = {7};
  return s;
}

TEST(RuleXml, SelectorRoundTrip) {
  auto s = sampleSelector();
  std::string written = xmlOf(*s);
  Selector back;
  // Loading back writes the same text as the original, apart from the order of list ids.
  back.load(rootOf(written.c_str()));
  EXPECT_TRUE(back.guid == s->guid);
  EXPECT_EQ(back.name, s->name);
  EXPECT_EQ(back.mode, Visible);
  // Same rules, kind by kind, with operations, values, flags and colours: the same text again
  // (the lists hold one id each or compare as sets below).
  auto& inner = static_cast<Bool&>(*back.include.children[2]);
  auto& list = static_cast<List&>(*inner.children[2]);
  EXPECT_EQ(list.ids, (std::unordered_set<std::uint64_t>{3, 1ull << 40}));
  // The ids sit in an unordered set, so their written order may differ. After the set comparison,
  // both lists are cut to one id so the texts can be compared exactly.
  list.ids = {3};
  static_cast<List&>(*static_cast<Bool&>(*s->include.children[2]).children[2]).ids = {3};
  EXPECT_EQ(xmlOf(back), xmlOf(*s));
  auto& sp = static_cast<SimpleProperty&>(*back.include.children[1]);
  // The text "true" is stored as boolean 1, and the inactive flag survives.
  EXPECT_EQ(sp.boolean, 1);
  EXPECT_FALSE(sp.active);
  auto& prop = static_cast<predicate::Property&>(*inner.children[0]);
  // The expression "2*0,1" is evaluated on load to 0.2.
  EXPECT_DOUBLE_EQ(prop.valuePart.number, 0.2);
  EXPECT_TRUE(back.exclude.negation);
  EXPECT_EQ(back.list.ids, (std::unordered_set<std::uint64_t>{7}));
}

TEST(RuleXml, AbsentItemsKeepTheirValues) {
  auto s = sampleSelector();
  const std::string before = xmlOf(*s);
  // An empty Selector element changes nothing, because every absent item keeps its value.
  loadFrom(*s, R"(<Selector/>)");
  EXPECT_EQ(xmlOf(*s), before);
  Entity e;
  e.setValue(u"kept");
  e.setOperation(NotEqual);
  e.color.rgba = 9;
  // An empty Color element keeps rgba, and the absent Value and Operation keep theirs.
  loadFrom(e, R"(<Entity><Color/></Entity>)");
  EXPECT_EQ(e.value, String(u"kept"));
  EXPECT_EQ(e.operation, NotEqual);
  EXPECT_EQ(e.color.rgba, 9u);
}

TEST(RuleXml, AMalformedValueLeavesTheSelectorAsItWas) {
  auto s = sampleSelector();
  const std::string before = xmlOf(*s);
  const char* bad[] = {
      R"(<Selector Mode="All" Name="changed"><Include><Entity Negation="maybe"/></Include></Selector>)",
      R"(<Selector Mode="All" Guid="{not-a-guid}"/>)",
      R"(<Selector Name="changed"><Exclude/><List><Id>1</Id></List><Include><Bool><Name><Color Color="x"/></Name></Bool></Include></Selector>)",
      R"(<Selector Active="yes"/>)",
  };
  for (const char* text : bad) {
    // Each malformed text throws, and the selector's text is unchanged. This holds for attributes
    // read before the failure, such as Name, and for a bad colour nested inside a Bool.
    EXPECT_THROW(s->load(rootOf(text)), EConvertError) << text;
    EXPECT_EQ(xmlOf(*s), before) << text;
  }
}

// A chain of Bool elements under the node, built in memory (a document read from text is
// refused deeper than 256 elements before any rule sees it).
xml::Node nestBools(xml::Node node, int levels) {
  // Each pass moves down to the new Bool, so the Entity ends up under the deepest one.
  for (int i = 0; i < levels; ++i) node = xml::addChild(node, u"Bool");
  xml::addChild(node, u"Entity");
  return node;
}

TEST(RuleXml, NestingDeeperThanTheLimitIsRefusedAndChangesNothing) {
  const struct {
    int levels;
    bool reads;
  } cases[] = {{255, true}, {256, false}, {20000, false}};
  for (const auto& c : cases) {
    // A rule read on its own: the outer Bool is the first level.
    Bool rule(true);
    rule.children.push_back(std::make_unique<Entity>());
    rule.negation = true;
    const std::string before = xmlOf(rule);
    xml::Node root = NewXMLDocument()->AddChild(u"And");
    // If the load took effect, the rule's negation would become false. The failing cases check
    // that it stays true.
    xml::setAttribute(root, "Negation", false);
    nestBools(root, c.levels);
    if (c.reads) {
      rule.load(root);
      EXPECT_FALSE(rule.negation);
      continue;
    }
    try {
      rule.load(root);
      ADD_FAILURE() << c.levels << " levels read";
    } catch (const EXmlError& e) {
      EXPECT_EQ(e.Message(), u"The selection rules are nested deeper than 256 levels.");
    }
    // A refused read leaves the rule's text as it was, children and negation included.
    EXPECT_EQ(xmlOf(rule), before) << c.levels;
    // A selector: its Include is the first level.
    auto s = sampleSelector();
    const std::string selectorBefore = xmlOf(*s);
    xml::Node sel = NewXMLDocument()->AddChild(u"Selector");
    xml::setAttribute(sel, "Name", String(u"changed"));
    // Under a Selector, the Include is the first level, so the same chain exceeds the limit there
    // too.
    nestBools(xml::addChild(sel, u"Include"), c.levels);
    EXPECT_THROW(s->load(sel), EXmlError) << c.levels;
    EXPECT_EQ(xmlOf(*s), selectorBefore) << c.levels;
  }
  // The count starts afresh after a refused read.
  Bool rule;
  xml::Node root = NewXMLDocument()->AddChild(u"Or");
  nestBools(root, 255);
  // Loading 255 levels after the refusals still works, so the depth count does not carry over
  // between reads.
  EXPECT_NO_THROW(rule.load(root));
}

TEST(XmlObjects, DocumentsInStreams) {
  auto s = sampleSelector();
  TMemoryStream stream;
  // The stream gets a UTF-8 XML declaration and a single root element named after the object.
  ASSERT_TRUE(saveObjectXml(*s, stream));
  std::string text(static_cast<const char*>(stream.GetMemory()), static_cast<std::size_t>(stream.GetSize()));
  EXPECT_EQ(text.rfind(R"(<?xml version="1.0" encoding="UTF-8"?>)", 0), 0u) << text;
  _di_IXMLDocument doc = LoadXMLData(String::fromUtf8(text));
  int roots = 0;
  for (xml::Node n = doc->GetChildNodes()->First(); n; n = n->NextSibling())
    if (n->GetNodeType() == ntElement) ++roots;
  EXPECT_EQ(roots, 1);
  EXPECT_EQ(doc->GetDocumentElement()->GetNodeName(), u"Selector");

  stream.Position = 0;
  Selector back;
  EXPECT_TRUE(loadObjectXml(back, stream));
  EXPECT_EQ(back.name, s->name);

  TMemoryStream broken;
  const char junk[] = "<Selector><Include></Selector>";
  broken.WriteBuffer(junk, sizeof junk - 1);
  broken.Position = 0;
  Selector untouched;
  // A text that does not parse throws EDOMParseError from the parser itself.
  EXPECT_THROW(loadObjectXml(untouched, broken), EDOMParseError);
}

TEST(XmlObjects, ChildHelpers) {
  xml::Node root = NewXMLDocument()->AddChild(u"R");
  Color unset;
  // An unset colour writes no child at all.
  xml::writeChild(unset, root);
  EXPECT_FALSE(root->HasChildNodes());
  Color c;
  c.rgba = 1;
  loadFrom(c, R"(<X/>)");
  Color first;
  // Only the first matching child is read.
  xml::readChild(first, rootOf(R"(<R><Color Color="1"/><Color Color="2"/></R>)"));
  EXPECT_EQ(first.rgba, 1u);
  Color absent;
  absent.rgba = 3;
  // With no matching child, the colour keeps its value.
  xml::readChild(absent, root);
  EXPECT_EQ(absent.rgba, 3u);

  xml::ChildNodes(root).add("N", -1);
  // A null name and a null node are both ignored. Only the first add appears, and it writes its
  // number as the element text.
  xml::ChildNodes(root).add(nullptr, 5);
  xml::ChildNodes(xml::Node()).add("N", 5);
  EXPECT_EQ(root->GetXML().toUtf8().substr(0, 16), "<R><N>-1</N></R>");

  // A selector is one stored object, reached as a member like any other.
  Selector member;
  member.name = u"m";
  xml::writeChild(member, root);
  EXPECT_TRUE(xml::firstChild(root, u"Selector"));
  Selector a, b;
  // Each Selector gets its own guid and a creation time above zero.
  EXPECT_FALSE(a.guid == b.guid);
  EXPECT_GT(static_cast<double>(a.created), 0);
}

}  // namespace
