#pragma once

// A browser over the designers' characters: one model on show at a time, the next press shows the
// next, and "select" stores the one on show under "CurrentSelectedCharacter".

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class SceneObject;
class Text;

namespace Lumo {

struct AllCharactersData {
  std::string CharacterName;
  Ref<SceneObject> CharacterMesh;
};

class CharacterSelectMenuController : public Component {
 public:
  static constexpr const char* kSelectedKey = "CurrentSelectedCharacter";

  Ref<Text> CharacterNameText;
  Ref<Text> SelectButtonText;
  std::vector<AllCharactersData> AllCharacters;
  int _totalCharacters = 0;
  int _currentSelectedCharCount = 0;  // the character the next press shows
  std::string _currentSelectedCharName;

  void GetCharacter();
  void SelectNextCharacter();
  void SelectCharacter();
  void PlayClickSound();

  void Start() override;

 private:
  std::string StoredName() const;
};

}  // namespace Lumo
}  // namespace lw
