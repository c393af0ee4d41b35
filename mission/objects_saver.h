#pragma once

// Keeps a saveable object's record (a security machine or a camera) in the mission manager's
// object registry, and puts the object back into its saved state when a saved game is loaded.
//
// Main thread only.

#include <string>

#include "mission/mission_records.h"
#include "platform/core/component.h"
#include "platform/data/designer_check.h"

namespace lw {

class ObjectsSaver : public Component {
 public:
  // Designer data: unique within the scene; `isCamera` marks a security camera rather than a
  // security machine.
  std::string key;
  bool isCamera = false;

  // The destroy handler: records this object as destroyed in the manager's registry. Runs when
  // the object is destroyed, and doors and cameras call it directly.
  void RecordDestroyed();
  // Restores this object from the current slot ("saveSlot").
  void OnLoadObjectData();
  // A destroyed camera is put into its destroyed state, a destroyed machine is restored as
  // unlocked; anything else stays as it is.
  void ApplyData(const ObjectData& data);

  // `key` + "_destroy" + slot.
  static std::string DestroyKey(const std::string& key, int slot);

  void Start() override;
  void OnDestroy() override;

 private:
  DesignerCheck check_;
};

}  // namespace lw
