/*
 * Turns the lifecycle calls a component gets into journal lines, so that a test can compare their
 * order across several objects.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace lw::test {

// Writes each lifecycle step it receives, as "label:Step", into a shared journal.
class Recorder : public Component {
 public:
  Recorder(std::vector<std::string>* journal, std::string label)
      : journal_(journal), label_(std::move(label)) {}

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    if (recordUpdates) Note("Update");
  }
  void LateUpdate() override {
    if (recordUpdates) Note("LateUpdate");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("OnApplicationQuit"); }

  // Set to false to keep per-frame lines out of the journal; the other steps are still written.
  bool recordUpdates = true;

 private:
  void Note(const char* step) { journal_->push_back(label_ + ":" + step); }
  // Not owned and not checked for null: it must outlive the component, whose OnDestroy still
  // writes here.
  std::vector<std::string>* journal_;
  std::string label_;
};

}  // namespace lw::test
