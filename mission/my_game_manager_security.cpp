#include "mission/my_game_manager.h"

namespace lw {

// Placeholder bodies; the security machines are being written.
void myGameManager::RegisterThisMachine(ObjectiveMachine&) {}
void myGameManager::UnRegisterThisMachine(ObjectiveMachine&) {}
void myGameManager::PlayUnlockingSound(bool) {}
void myGameManager::SetSecurityBarStats(bool, float) {}
void myGameManager::UpdateUnlockSecurityBar(UnlockSecurityButton&) {}
void myGameManager::EnableSecondaryCamAndPlayer() {}
void myGameManager::UnLockTheSecurity() {}
void myGameManager::EnableFirstPerson() {}
void myGameManager::SetFPSPlayer(bool) {}

}  // namespace lw
