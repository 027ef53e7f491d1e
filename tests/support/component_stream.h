// Streams a root component (a form) through the platform's TWriter and TReader, and lists the
// published state of components as text, so that tests can compare a form with what reads back.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <Classes.hpp>
#include <Controls.hpp>
#include <Menus.hpp>
#include <TypInfo.hpp>

namespace component_stream {

// A component named and owned, placed in parent when it is a control.
template <class T>
T* add(TComponent* owner, TWinControl* parent, const char16_t* name) {
  T* c = new T(owner);
  c->Name = name;
  if constexpr (std::is_base_of_v<TControl, T>) c->Parent = parent;
  return c;
}

// The root and everything it holds, in the binary component format.
inline std::unique_ptr<TMemoryStream> write(TComponent* root) {
  auto s = std::make_unique<TMemoryStream>();
  TWriter w(s.get(), 4096);
  w.WriteRootComponent(root);
  s->SetPosition(0);
  return s;
}

// Reads the stream into root (components it lacks are made, the ones it has are found by name).
inline void read(TMemoryStream* s, TComponent* root) {
  s->SetPosition(0);
  TReader r(s, 4096);
  r.ReadRootComponent(root);
}

// Whether the stream holds a property of that (full, dotted) name.
inline bool holds(TMemoryStream* s, const std::string& propName) {
  std::string key(1, static_cast<char>(propName.size()));
  key += propName;
  std::string bytes(static_cast<const char*>(s->GetMemory()), static_cast<std::size_t>(s->GetSize()));
  return bytes.find(key) != std::string::npos;
}

// The kind of the published property of that name along the object's class chain, or
// tkUnknown when it has none.
inline TTypeKind kindOf(TObject* o, const char16_t* name) {
  PPropInfo p = GetPropInfo(o, name);
  return p ? p->PropType->Kind : tkUnknown;
}

// "Name=value" for every published property: sub-objects as "Font.Name=...", component
// references as "=@Name".
inline void properties(TObject* o, const std::string& prefix, std::vector<std::string>& out, int depth = 0) {
  for (PPropInfo p : GetPropList(o)) {
    std::string name = prefix + p->Name.toUtf8();
    switch (p->PropType->Kind) {
      case tkClass: {
        TObject* v = p->GetObj(o);
        if (auto* c = dynamic_cast<TComponent*>(v))
          out.push_back(name + "=@" + c->GetName().toUtf8());
        else if (!v)
          out.push_back(name + "=nil");
        else if (depth < 3)
          properties(v, name + ".", out, depth + 1);
        break;
      }
      case tkFloat: out.push_back(name + "=" + std::to_string(p->GetFloat(o))); break;
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString: out.push_back(name + "=" + p->GetStr(o).toUtf8()); break;
      default:
        if (p->GetOrd) out.push_back(name + "=" + std::to_string(p->GetOrd(o)));
    }
  }
}

inline std::vector<std::string> properties(TObject* o) {
  std::vector<std::string> out;
  properties(o, "", out);
  return out;
}

// " in Parent#index" for a control or a menu item (a menu's own items: the menu's name).
inline std::string placeOf(TComponent* c) {
  if (auto* ctl = dynamic_cast<TControl*>(c)) {
    TWinControl* p = ctl->Parent;
    if (!p) return " in -";
    for (int k = 0; k < p->ControlCount; ++k)
      if (p->Controls[k] == ctl) return " in " + p->Name().toUtf8() + "#" + std::to_string(k);
  }
  if (auto* item = dynamic_cast<TMenuItem*>(c)) {
    TMenuItem* p = item->Parent;
    TMenu* menu = item->GetParentMenu();
    std::string parent = !p ? "-" : menu && p == menu->Items.get() ? menu->Name().toUtf8() : p->Name().toUtf8();
    return " in " + parent + "#" + std::to_string(item->MenuIndex);
  }
  return "";
}

// Every component of the root by name: its class, its place and its published values.
inline std::map<std::string, std::vector<std::string>> describe(TComponent* root) {
  std::map<std::string, std::vector<std::string>> out;
  out["(root)"] = properties(root);
  for (int i = 0; i < root->ComponentCount; ++i) {
    TComponent* c = root->Components[i];
    std::vector<std::string>& d = out[c->Name().toUtf8()];
    d.push_back(c->ClassName().toUtf8() + placeOf(c));
    for (const std::string& p : properties(c)) d.push_back(p);
  }
  return out;
}

}  // namespace component_stream
