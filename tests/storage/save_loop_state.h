#pragma once

// What the save-loop driver writes each frame, and how a test checks that what it finds is one
// whole frame: every preference of a frame and every slot carry the frame number, and a payload
// whose length depends on it, so a half-written frame or slot shows.

#include <string>

#include <nlohmann/json.hpp>

#include "platform/kits/saveslots/save_slots.h"
#include "platform/prefs/preference_store.h"

namespace lw::storage_test {

inline constexpr const char* kFrameKey = "frame";
inline constexpr const char* kSaverName = "Frames";
inline constexpr int kSlots = 3;
inline constexpr int kKeys = 8;

// Long enough that a frame's commit spans several pages.
inline std::string Payload(int frame, std::size_t base) {
  return std::string(base + static_cast<std::size_t>(frame % 500),
                     static_cast<char>('a' + frame % 26));
}

inline void WriteFramePreferences(PreferenceStore& store, int frame) {
  for (int i = 0; i < kKeys; ++i) store.SetInt("k" + std::to_string(i), frame);
  store.SetString("payload", Payload(frame, 3000));
  store.SetInt(kFrameKey, frame);
}

// True when every preference of the driver belongs to the frame the store holds.
inline bool PreferencesAreOneFrame(const PreferenceStore& store, std::string& why) {
  const int frame = store.GetInt(kFrameKey);
  if (frame == 0) {
    if (store.Keys().empty()) return true;
    why = "keys without a frame";
    return false;
  }
  for (int i = 0; i < kKeys; ++i) {
    if (store.GetInt("k" + std::to_string(i)) != frame) {
      why = "k" + std::to_string(i) + " is not frame " + std::to_string(frame);
      return false;
    }
  }
  if (store.GetString("payload") != Payload(frame, 3000)) {
    why = "the payload is not frame " + std::to_string(frame) + "'s";
    return false;
  }
  return true;
}

// Saves the frame it was last given, with a payload to make the slot span pages.
class FrameSaver : public SlotSaver {
 public:
  int frame = 0;
  nlohmann::json SaveState() const override {
    return {{"frame", frame}, {"payload", Payload(frame, 6000)}};
  }
  bool LoadState(const nlohmann::json& state) override {
    if (!state.is_object() || !state.contains("frame") || !state["frame"].is_number_integer()) {
      return false;
    }
    frame = state["frame"].get<int>();
    return true;
  }
};

}  // namespace lw::storage_test
