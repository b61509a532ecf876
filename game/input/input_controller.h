#pragma once
// InputController: turns the screen's touches into the game's static input
// events. It sits on a full-screen invisible image (the raycast catcher) and
// re-raises the UI's pointer and drag callbacks in the form the game wants,
// while the level has input switched on.
#include <memory>
#include <optional>

#include "engine/assets/type_info.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/ui/event_interfaces.h"
#include "engine/ui/pointer_event_data.h"
#include "framework/runtime/singleton_behaviour.h"
#include "framework/runtime/vtx_log.h"

namespace engine {
class Camera;
class Image;
}  // namespace engine

namespace game {

enum class InputType { LocalJoystick = 0, ScreenSpace = 1, ScaledScreenSpace = 2 };

class InputController : public vtx::SingletonBehaviour<InputController>,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
 public:
  static inline engine::StaticEvent<InputController, bool> Pressed;
  static inline engine::StaticEvent<InputController, engine::Vector2> PointerDown;
  static inline engine::StaticEvent<InputController> PointerUp;
  static inline engine::StaticEvent<InputController, engine::Vector3> DragBegin;
  static inline engine::StaticEvent<InputController, engine::Vector2, engine::Vector2> Dragging;
  static inline engine::StaticEvent<InputController, engine::Vector3> ScaledDragging;
  static inline engine::StaticEvent<InputController, engine::Vector3, engine::Vector3> DragInProgress;
  static inline engine::StaticEvent<InputController, engine::PointerEventData&> DragEnd;

  static constexpr const char* WaitJoystickCoroutineKey = "WaitForJoystick";

  InputType Type = InputType::LocalJoystick;

  void Toggle(bool on);
  void Reset();
  bool Idle() const { return _idle; }
  // A finger is down on the catcher. The controller's own, not a static: a
  // world that goes with a finger down leaves nothing pressed for the next.
  bool IsPressed() const { return _isPressed; }
  bool IsActive() const { return _active; }

  void Start() override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

  static void Reflect(engine::TypeInfo<InputController>& type);

 protected:
  void OnAwake() override;

 private:
  float InitialInputTreshold() const { return 0.005f; }
  engine::Camera* MainCamera();
  engine::Vector2 CalculateInputDirection(const engine::PointerEventData& e) const;
  engine::Routine WaitForJoystick();
  void DragStep(engine::PointerEventData& e);
  void SetCatcherVisible(bool visible);

  engine::Ptr<engine::Image> _raycastCatcher;
  bool _multiTouchEnabled = false;
  engine::Ptr<engine::Camera> _mainCamera;
  bool _active = true;
  engine::Vector2 _dragStart;
  engine::Vector2 _halfScreen;
  bool _joystickEnabled = false;
  bool _idle = false;
  std::shared_ptr<engine::PointerEventData> _cachedEvent;
  std::shared_ptr<engine::PointerEventData> _lastBeginEvent;
  vtx::VtxLog _log{"InputController", vtx::DebugLevels::Info};
  bool _isPressed = false;
};

}  // namespace game
