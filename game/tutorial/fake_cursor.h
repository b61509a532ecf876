#pragma once
// FakeCursor: draws a picture in place of the system mouse pointer (for
// recordings of the desktop build). K and L step through the pictures, space
// switches between the picture and the system pointer.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/keyboard.h"
#include "engine/core/object.h"

namespace engine {
template <class T>
class TypeInfo;
}

namespace game {

class FakeCursor : public engine::Behaviour {
 public:
  int currentCursor = 0;

  void SetCursors(std::vector<engine::Ptr<engine::GameObject>> cursors) { _cursors = std::move(cursors); }
  bool IsEnabled() const { return _enabled; }
  void SetEnabled(bool enabled);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Reflect(engine::TypeInfo<FakeCursor>& type);

 private:
  void OnKeyDown(engine::KeyCode key);
  void ShowOnly(int index);

  std::vector<engine::Ptr<engine::GameObject>> _cursors;
  bool _enabled = false;
  engine::Subscription _keyDown;
};

}  // namespace game
