#pragma once

#include <string_view>

#include "platform/core/ref.h"
#include "platform/media/audio.h"

namespace lw {

class Component;
class DesignerCheck;

// Plays one of the kit's sounds as a one-shot through `source`, or when that is empty through
// the AudioSource on the owner's object or the nearest parent with one. No clip: nothing to
// play. A clip but no source is a designer error, logged once under `field`. A source that is
// switched off stays silent (the game may mute sounds that way).
void PlayFpsSound(const Component& owner, const Ref<AudioSource>& source, const AudioClipPtr& clip,
                  DesignerCheck& check, std::string_view field);

}  // namespace lw
