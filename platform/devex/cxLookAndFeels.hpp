// Look and feel of the pack's controls: the native style switch and the skin name. A skin is
// painted only when the skins unit has been started (TdxUnitsLoader) and knows the name; the
// name is kept either way, as the pack keeps it.
#pragma once
#include <Classes.hpp>

class TcxLookAndFeel : public TPersistent {
 public:
  // owner: the component whose look this is (named in the log).
  explicit TcxLookAndFeel(TComponent* owner) : owner_(owner) {}
  bool GetNativeStyle() const { return nativeStyle_; }
  void SetNativeStyle(bool v);
  UnicodeString GetSkinName() const { return skinName_; }
  void SetSkinName(UnicodeString v);
  Property<&TcxLookAndFeel::GetNativeStyle, &TcxLookAndFeel::SetNativeStyle> NativeStyle{this};
  Property<&TcxLookAndFeel::GetSkinName, &TcxLookAndFeel::SetSkinName> SkinName{this};
  // The skin that paints: the skin name when it is available and native style is off, else "".
  UnicodeString ActiveSkinName() const;
  TNotifyEvent OnChanged;
  void Assign(TPersistent* Source) override;

 private:
  void changed(const std::string& what);
  TComponent* owner_;
  bool nativeStyle_ = true;
  UnicodeString skinName_;
};

// The skins the skins unit registers while the units are started.
bool dxSkinAvailable(const UnicodeString& name);
// Owner's Name, else its class name (log lines).
std::string dxOwnerName(const TComponent* owner);
