#include "mission/my_ai_saver.h"

namespace lw {

// Placeholder bodies; the save state is being written.
void MyAISaver::OnLoadAIData() {}
void MyAISaver::ApplyData(const MyAIData&) {}
void MyAISaver::Start() {}
void MyAISaver::OnDestroy() {}

}  // namespace lw
