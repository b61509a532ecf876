/*
 * Drives both the music loop and the off mark from one stored setting, which is read again
 * whenever it is needed. SetMusicOn is static and cannot reach the mark, so Toggle calls Show
 * after it.
 */
#include "game/screens/music_toggle.h"

#include "engine/assets/type_info.h"
#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/button.h"

namespace game {

void MusicToggle::Reflect(engine::TypeInfo<MusicToggle>& type) {
  type.Field("_button", &MusicToggle::_button);
  type.Field("_offMark", &MusicToggle::_offMark);
}

// With nothing stored the default 1 applies, so the music starts on.
bool MusicToggle::MusicOn() { return engine::PlayerPrefs::GetInt(SettingKey, 1) != 0; }

void MusicToggle::SetMusicOn(bool on) {
  engine::PlayerPrefs::SetInt(SettingKey, on ? 1 : 0);
  if (on)
    engine::Audio::PlayLoop(Clip, Volume);
  else
    engine::Audio::StopLoop();
}

void MusicToggle::Start() {
  if (_button) _button->OnClick().AddListener(this, &MusicToggle::Toggle);
  if (MusicOn()) engine::Audio::PlayLoop(Clip, Volume);
  Show();
}

void MusicToggle::OnDestroy() {
  if (_button) _button->OnClick().RemoveListener(this, &MusicToggle::Toggle);
}

void MusicToggle::Toggle() {
  SetMusicOn(!MusicOn());
  Show();
}

void MusicToggle::Show() {
  if (_offMark) _offMark->SetActive(!MusicOn());
}

}  // namespace game
