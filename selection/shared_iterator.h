// The classification iterator that the Classification rules share.
#pragma once
#include <memory>

#include "model/classification_iterator.h"

namespace predicate {
// Created by the first Classification test with the model cache's plug-in id; the model load
// deletes it.
extern std::unique_ptr<classification::Iterator> sharedClassificationIterator;
}  // namespace predicate
