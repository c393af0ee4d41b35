#pragma once

// Keeps an enemy's record (dead or alive, where its body lies) in the mission manager's enemy
// registry, and removes the enemy in favour of its body when a saved game says it died.
//
// Main thread only.

#include <optional>
#include <string>

#include "mission/mission_records.h"
#include "platform/core/component.h"
#include "platform/data/designer_check.h"

namespace lw {

class MyAISaver : public Component {
 public:
  // Designer data: unique within the scene; empty opts out of the death record.
  std::string aiKey;

  // Restores this enemy from the current slot ("saveSlot").
  void OnLoadAIData();
  // Makes the scene match `data`: a dead enemy leaves its body at the record's place and goes.
  void ApplyData(const MyAIData& data);

  // The saved keys of an enemy in slot `slot`: `aiKey` + "_dead" + slot, and the body's
  // `aiKey` + "_position.x" + slot (axis 'x', 'y' or 'z').
  static std::string DeadKey(const std::string& key, int slot);
  static std::string PositionKey(const std::string& key, char axis, int slot);

  void Start() override;
  void OnDestroy() override;

 private:
  // Where the body of an enemy restored as dead lies, so that its removal records that place and
  // not the spot the scene put the enemy.
  std::optional<MyAIData> restoredBody_;
  DesignerCheck check_;
};

}  // namespace lw
