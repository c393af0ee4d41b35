#include "platform/kits/menu/registration.h"

#include "platform/data/registry.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/kits/menu/loading_screen.h"

namespace lw {

void RegisterMenu(ComponentRegistry& registry) {
  registry.RegisterRecord<NamedSound>("NamedSound")
      .Field("name", &NamedSound::name)
      .Field("clip", &NamedSound::clip)
      .Field("volume", &NamedSound::volume)
      .Field("loop", &NamedSound::loop);
  registry.Register<EasyAudioUtility>("EasyAudioUtility")
      .Field("sounds", &EasyAudioUtility::sounds)
      .Op("Play", &EasyAudioUtility::Play)
      .Op("Stop", &EasyAudioUtility::Stop)
      .Op("SetAllVolumes", &EasyAudioUtility::SetAllVolumes);
  registry.Register<LoadingScreen>("LoadingScreen")
      .Field("progressBar", &LoadingScreen::progressBar)
      .Field("progressText", &LoadingScreen::progressText)
      .ReadOnly("targetScene", &LoadingScreen::targetScene)
      .ReadOnly("slotToRestore", &LoadingScreen::slotToRestore)
      .ReadOnly("progress", &LoadingScreen::progress);
}

}  // namespace lw
