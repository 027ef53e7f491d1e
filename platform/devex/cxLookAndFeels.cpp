/*
 * Holds a look-and-feel's native-style flag and skin name, and logs each real change under the
 * owner's name before raising OnChanged. A unit registered with the units loader fills and empties
 * the set of available skins.
 */
#include "cxLookAndFeels.hpp"

#include <set>

#include "dxCore.hpp"
#include "dxsim.h"

namespace {

// The set is a function-local static, so it exists before the namespace-scope registration below
// can reach it.
std::set<std::u16string>& skins() {
  static std::set<std::u16string> s;
  return s;
}

// The skins unit: its skins exist while the units are started.
const bool kSkinsUnit = (dxUnitsLoader()->AddUnit(
                             [] {
                               for (const char16_t* n : {u"Office2007Blue", u"Office2010Black", u"Office2013White",
                                                         u"Office2013LightGray", u"Office2013DarkGray"})
                                 skins().insert(n);
                             },
                             [] { skins().clear(); }),
                         true);

}  // namespace

bool dxSkinAvailable(const UnicodeString& name) { return skins().count(name.str()) != 0; }

std::string dxOwnerName(const TComponent* owner) {
  // A null owner logs as "(none)", and an owner with no name logs by its class name.
  if (!owner) return "(none)";
  UnicodeString n = owner->Name;
  return (n.IsEmpty() ? owner->ClassName() : n).toUtf8();
}

void TcxLookAndFeel::SetNativeStyle(bool v) {
  if (nativeStyle_ == v) return;
  nativeStyle_ = v;
  changed(std::string("NativeStyle := ") + (v ? "true" : "false"));
}

void TcxLookAndFeel::SetSkinName(UnicodeString v) {
  if (skinName_ == v) return;
  skinName_ = v;
  // The name is stored even when no skin has it; the log line then marks it as not available.
  changed("SkinName := " + v.toUtf8() + (dxSkinAvailable(v) ? "" : " (not available)"));
}

UnicodeString TcxLookAndFeel::ActiveSkinName() const {
  return !nativeStyle_ && dxSkinAvailable(skinName_) ? skinName_ : UnicodeString();
}

void TcxLookAndFeel::Assign(TPersistent* Source) {
  // Copying goes through the setters, so each property that differs logs and raises OnChanged on
  // its own.
  if (auto* l = dynamic_cast<TcxLookAndFeel*>(Source)) {
    SetNativeStyle(l->nativeStyle_);
    SetSkinName(l->skinName_);
    return;
  }
  TPersistent::Assign(Source);
}

void TcxLookAndFeel::changed(const std::string& what) {
  dxsim::logLine(dxOwnerName(owner_) + ".LookAndFeel." + what);
  if (OnChanged) OnChanged(this);
}
