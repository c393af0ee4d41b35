/*
 * Switches an object between its designed colour and safeColor, following an integer preference
 * polled in LateUpdate. Start records the designed colours first, because Show needs them to
 * switch back. A Graphic takes precedence over a MeshRenderer on the same object.
 */
#include "platform/render/colour_cue.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/widgets.h"

namespace lw {

void ColourCue::Start() {
  graphic_ = GetComponent<Graphic>();
  mesh_ = GetComponent<MeshRenderer>();
  if (graphic_) {
    designed_ = graphic_->color;
  } else if (mesh_) {
    designed_ = mesh_->material.color;
    designedEmission_ = mesh_->material.emissionColor;
  } else {
    Log::Warning("ColourCue on \"" + gameObject().name() +
                 "\": no picture or mesh on the object to colour; it does nothing");
  }
  started_ = true;
  LateUpdate();
}

void ColourCue::LateUpdate() {
  const auto* prefs = world().FindService<PreferenceStore>();
  // Without a store, or with the key missing or of another kind, the designed colour applies.
  const bool safe = prefs && prefs->GetInt(kPreference) == 1;
  if (safe != showingSafe_) Show(safe);
}

// Before Start has run there is no recorded colour to restore, hence the started_ check.
void ColourCue::OnDestroy() {
  // A component removed at run time gives the object its own colour back.
  if (started_ && showingSafe_) Show(false);
}

void ColourCue::Show(bool safe) {
  showingSafe_ = safe;
  if (Graphic* graphic = graphic_.get()) {
    // The designer's alpha stays: fades and hidden states keep working.
    const float alpha = graphic->color.a;
    graphic->color = safe ? safeColor : designed_;
    graphic->color.a = alpha;
  } else if (MeshRenderer* mesh = mesh_.get()) {
    // Unlike the graphic branch, this replaces alpha as well.
    mesh->material.color = safe ? safeColor : designed_;
    if (mesh->material.emissionEnabled) {
      mesh->material.emissionColor = safe ? safeColor : designedEmission_;
    }
  }
}

}  // namespace lw
