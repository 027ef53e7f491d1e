#include "exporter/column.h"

namespace exporter {

String Column::displayName() const {
  if (type == ClassificationName && !edition.IsEmpty()) return name + u" - " + edition;
  return name;
}

}  // namespace exporter
