#pragma once

// Keeps an enemy's record (dead or alive, where its body lies) in the mission manager's enemy
// registry, and removes the enemy in favour of its body when a saved game says it died.

#include <string>

#include "mission/mission_records.h"
#include "platform/core/component.h"

namespace lw {

class MyAISaver : public Component {
 public:
  // Designer data: unique within the scene; empty opts out of the death record.
  std::string aiKey;

  void OnLoadAIData();
  void ApplyData(const MyAIData& data);

  void Start() override;
  void OnDestroy() override;
};

}  // namespace lw
