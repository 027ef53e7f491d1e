// The plug-in's cache of the viewer's model: the ids of all objects and their information
// records, read lazily, and the shared reader of property records.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include <System.hpp>

#include "model/property_iterator.h"
#include "shell/viewer_records.h"

namespace predicate {
class Predicate;
}

namespace objects {

class Info {
 public:
  Info();

  property::FastIterator propertyIterator;
  int pluginId = 0;
  int updateNesting = 0;
  std::vector<viewer::ObjectId> objectIds;
  std::vector<viewer::ObjectId> fileIds;
  std::vector<viewer::ObjectInfo> objectInfos;
  std::map<viewer::ObjectId, const viewer::ObjectInfo*> infoById;

  void setPluginId(int id);
  // Reads the ids of all objects (count first); the information records are read again on
  // first use.
  void reset();
  void loadObjectInfo();
  String entityOf(viewer::ObjectId id);
  String nameOf(viewer::ObjectId id);
  String descriptionOf(viewer::ObjectId id);
  // Every cached id, in order, for which the predicate matches (its negation applied).
  void selectObjects(std::vector<viewer::ObjectId>& out, const predicate::Predicate& p);

 private:
  const viewer::ObjectInfo* infoOf(viewer::ObjectId id);
};

extern Info modelInfo;

}  // namespace objects
