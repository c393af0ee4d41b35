#include "mission/objects_saver.h"

namespace lw {

// Placeholder bodies; the save state is being written.
void ObjectsSaver::RecordDestroyed() {}
void ObjectsSaver::OnLoadObjectData() {}
void ObjectsSaver::ApplyData(const ObjectData&) {}
void ObjectsSaver::Start() {}
void ObjectsSaver::OnDestroy() {}

}  // namespace lw
