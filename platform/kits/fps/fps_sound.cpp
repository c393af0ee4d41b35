/*
 * Settles which AudioSource a one-shot leaves from, then plays it there if that source is active.
 */
#include "platform/kits/fps/fps_sound.h"

#include "platform/core/scene_object.h"
#include "platform/data/designer_check.h"

namespace lw {

void PlayFpsSound(const Component& owner, const Ref<AudioSource>& source, const AudioClipPtr& clip,
                  DesignerCheck& check, std::string_view field) {
  // Tested before the source, so an owner with no clip set does not report a missing AudioSource.
  if (!clip) return;
  AudioSource* speaker = source.get();
  if (!speaker) speaker = owner.gameObject().GetComponentInParent<AudioSource>();
  if (!check.Require(speaker != nullptr, owner, field, "its sounds are not played")) return;
  if (speaker->isActiveAndEnabled()) speaker->PlayOneShot(clip);
}

}  // namespace lw
