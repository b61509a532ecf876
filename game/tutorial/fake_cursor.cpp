/*
 * Moves the pictures to the pointer's position and toggles which one is active. SetEnabled is the
 * switch between picture and system pointer, and both the space key and the component's own
 * enabling go through it.
 */
#include "game/tutorial/fake_cursor.h"

#include "engine/assets/type_info.h"
#include "engine/core/cursor.h"
#include "engine/core/transform.h"

namespace game {

void FakeCursor::Reflect(engine::TypeInfo<FakeCursor>& type) {
  type.Field("_cursors", &FakeCursor::_cursors);
  type.Field("currentCursor", &FakeCursor::currentCursor);
}

void FakeCursor::OnEnable() {
  _keyDown = engine::Keyboard::KeyDown.Subscribe(this, &FakeCursor::OnKeyDown);
  SetEnabled(true);
}

void FakeCursor::OnDisable() {
  _keyDown.Reset();
  // Gives the system pointer back, which would otherwise stay hidden.
  SetEnabled(false);
}

void FakeCursor::SetEnabled(bool enabled) {
  _enabled = enabled;
  engine::Cursor::SetVisible(!enabled);
  // The index -1 matches no picture, so it hides them all.
  if (enabled)
    ShowOnly(currentCursor);
  else
    ShowOnly(-1);
}

void FakeCursor::Update() {
  // Hidden pictures move too, so the next one shown is already in place. Each keeps its own depth.
  for (const auto& cursor : _cursors)
    if (cursor) {
      engine::Vector2 p = engine::Cursor::Position();
      engine::Transform* t = cursor->GetTransform();
      t->SetPosition({p.x, p.y, t->Position().z});
    }
}

void FakeCursor::OnKeyDown(engine::KeyCode key) {
  int count = static_cast<int>(_cursors.size());
  switch (key) {
    case engine::KeyCode::K:
      if (count == 0) return;
      // Wraps at both ends: with three pictures K goes from 0 to 2, and L from 2 to 0.
      currentCursor = currentCursor <= 0 ? count - 1 : currentCursor - 1;
      ShowOnly(currentCursor);
      break;
    case engine::KeyCode::L:
      if (count == 0) return;
      currentCursor = currentCursor >= count - 1 ? 0 : currentCursor + 1;
      ShowOnly(currentCursor);
      break;
    case engine::KeyCode::Space:
      SetEnabled(!_enabled);
      break;
  }
}

void FakeCursor::ShowOnly(int index) {
  for (int i = 0; i < static_cast<int>(_cursors.size()); ++i)
    if (_cursors[static_cast<std::size_t>(i)]) _cursors[static_cast<std::size_t>(i)]->SetActive(i == index);
}

}  // namespace game
