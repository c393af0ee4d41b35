#pragma once

#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/media/audio.h"
#include "platform/ui/picture_ref.h"

namespace lw {

// One gun of the weapon manager: a plain record in its `weapons` list, numbered from 1.
struct Weapon {
  std::string name;
  int bulletsPerMagazine = 10;
  int bulletsLeft = 10;
  int spareAmmo = 30;
  float fireRate = 2.0f;  // shots per second
  float spread = 0.0f;    // degrees across the cone a shot may leave in
  float damage = 20.0f;   // per pellet
  float range = 100.0f;   // metres
  int pellets = 1;
  bool hasScope = false;
  float scopeFov = 15.0f;  // degrees, while scoped
  float recoil = 1.0f;     // degrees the view kicks up with each shot, then recovers
  std::string pictureName;
  PictureRef picture;            // shown by the heads-up display while this gun is in hand
  Ref<SceneObject> model;        // shown while this gun is in hand
  Ref<SceneObject> muzzleFlash;  // shown for a moment with each shot (usually inside the model)
  AudioClipPtr fireSound;
  AudioClipPtr reloadSound;
  AudioClipPtr emptySound;  // the trigger pulled on an empty magazine
};

// The guns a new weapon manager carries, in number order: 1 m1911, 2 ak47, 3 m4, 4 mp5,
// 5 shotgun, 6 sniper.
std::vector<Weapon> DefaultWeapons();

}  // namespace lw
