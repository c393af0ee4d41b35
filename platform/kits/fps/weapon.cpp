#include "platform/kits/fps/weapon.h"

namespace lw {

namespace {
Weapon Make(const char* name, int magazine, int spare, float rate, float spread, float damage,
            float range, float recoil, int pellets = 1, bool scope = false) {
  Weapon w;
  w.name = name;
  w.bulletsPerMagazine = magazine;
  w.bulletsLeft = magazine;
  w.spareAmmo = spare;
  w.fireRate = rate;
  w.spread = spread;
  w.damage = damage;
  w.range = range;
  w.pellets = pellets;
  w.hasScope = scope;
  w.recoil = recoil;
  w.pictureName = name;
  return w;
}
}  // namespace

std::vector<Weapon> DefaultWeapons() {
  // Appended one by one rather than from an initializer list: GCC 12 at -O3 warns, wrongly, that
  // the list's temporary strings may be read uninitialised.
  std::vector<Weapon> weapons;
  weapons.reserve(6);
  weapons.push_back(Make("m1911", 7, 35, 3.0f, 1.0f, 25.0f, 50.0f, 2.0f));
  weapons.push_back(Make("ak47", 30, 120, 10.0f, 2.5f, 30.0f, 80.0f, 0.9f));
  weapons.push_back(Make("m4", 30, 120, 12.0f, 2.0f, 28.0f, 90.0f, 0.7f));
  weapons.push_back(Make("mp5", 30, 150, 13.0f, 3.0f, 20.0f, 60.0f, 0.5f));
  // Eight pellets that each hurt a little: deadly close, weak far.
  weapons.push_back(Make("shotgun", 8, 32, 1.2f, 8.0f, 15.0f, 25.0f, 5.0f, 8));
  weapons.push_back(Make("sniper", 5, 20, 0.8f, 0.0f, 150.0f, 300.0f, 6.0f, 1, true));
  return weapons;
}

}  // namespace lw
