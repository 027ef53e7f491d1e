// The action manager: an action list as far as this library uses it.
#pragma once
#include <ActnList.hpp>

class TActionManager : public TCustomActionList {
 public:
  explicit TActionManager(TComponent* AOwner) : TCustomActionList(AOwner) {}
};
