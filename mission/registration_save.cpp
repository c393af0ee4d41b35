/*
 * Registers the save side of a mission: first the plain records that hold saved state, then the
 * two components that work with them. Records expose settable fields alone, while the components
 * add operations that can be called by name.
 */
#include <glm/gtc/quaternion.hpp>

#include "mission/mission_records.h"
#include "mission/my_ai_saver.h"
#include "mission/objects_saver.h"
#include "mission/registration.h"
#include "platform/data/registry.h"

namespace lw {

void RegisterMissionSave(ComponentRegistry& registry) {
  // So the enemy records' rotation reads as numbers rather than an empty record.
  registry.RegisterRecord<glm::quat>("Quaternion")
      .Field("w", &glm::quat::w)
      .Field("x", &glm::quat::x)
      .Field("y", &glm::quat::y)
      .Field("z", &glm::quat::z);
  // The rotation member uses the Quaternion record above, which lists w first.
  registry.RegisterRecord<MyAIData>("MyAIData")
      .Field("key", &MyAIData::key)
      .Field("dead", &MyAIData::dead)
      .Field("position", &MyAIData::position)
      .Field("rotation", &MyAIData::rotation);
  // Like the enemy record, this one carries a key beside its state.
  registry.RegisterRecord<ObjectData>("ObjectData")
      .Field("key", &ObjectData::key)
      .Field("destroy", &ObjectData::destroy)
      .Field("obj", &ObjectData::obj);
  registry.Register<MyAISaver>("MyAISaver")
      .Field("aiKey", &MyAISaver::aiKey)
      .Op("OnLoadAIData", &MyAISaver::OnLoadAIData);
  // isCamera is a setting on the component and is not part of the ObjectData record.
  registry.Register<ObjectsSaver>("ObjectsSaver")
      .Field("key", &ObjectsSaver::key)
      .Field("isCamera", &ObjectsSaver::isCamera)
      .Op("RecordDestroyed", &ObjectsSaver::RecordDestroyed)
      .Op("OnLoadObjectData", &ObjectsSaver::OnLoadObjectData);
}

}  // namespace lw
