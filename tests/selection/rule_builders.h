// Selection rules made in one call, for tables of cases.
#pragma once
#include <memory>

#include "selection/predicate.h"

namespace rules {

template <class T>
std::unique_ptr<T> rule(predicate::Operation op, const char16_t* value) {
  auto p = std::make_unique<T>();
  p->setOperation(op);
  p->setValue(value);
  return p;
}

inline std::unique_ptr<predicate::SimpleProperty> property(const char16_t* name, predicate::Operation op,
                                                           const char16_t* value) {
  auto p = rule<predicate::SimpleProperty>(op, value);
  p->name = name;
  return p;
}

// A classification rule; a null name or reference leaves that part inactive.
inline std::unique_ptr<predicate::Classification> classified(const char16_t* name, const char16_t* reference) {
  auto p = std::make_unique<predicate::Classification>();
  p->namePart.active = name != nullptr;
  if (name) p->namePart.setValue(name);
  p->referencePart.active = reference != nullptr;
  if (reference) p->referencePart.setValue(reference);
  return p;
}

}  // namespace rules
