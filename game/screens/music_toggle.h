#pragma once
// MusicToggle: the music switch of the in-game panel. The music loop plays
// while the stored setting is on (the first value: on); a tap on the switch
// turns it off or on again, and the choice is kept on the device.
#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {
class Button;
class GameObject;
template <class T>
class TypeInfo;
}  // namespace engine

namespace game {

class MusicToggle : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<MusicToggle>& type);

  static constexpr const char* SettingKey = "MusicOn";
  static constexpr const char* Clip = "music";
  static constexpr float Volume = 0.35f;

  static bool MusicOn();
  // Stores the setting and starts or stops the loop.
  static void SetMusicOn(bool on);

  void Start() override;
  void OnDestroy() override;
  void Toggle();

 private:
  void Show();

  engine::Ptr<engine::Button> _button;     // scene data
  engine::Ptr<engine::GameObject> _offMark;  // scene data: shown while off
};

}  // namespace game
