#pragma once
// A component that holds a line of text. Counting labels write through it
// until they sit on a real UI text.
#include <string>

#include "engine/core/behaviour.h"

namespace game {

class TextLabel : public engine::Behaviour {
 public:
  TextLabel() = default;
  void SetText(std::string text) { _text = std::move(text); }
  const std::string& GetText() const { return _text; }

 private:
  std::string _text;
};

}  // namespace game
