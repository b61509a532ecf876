#pragma once
// LevelBehaviour: the component at the root of every level object. It
// announces the level's start and, after a delay, its end.
#include <functional>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace game {

class LevelBehaviour : public engine::Behaviour {
 public:
  static inline engine::Event<> Started;
  static inline engine::Event<bool> Completed;

  virtual void Initialize(std::function<void()> onInitialized);
  void Dispose() {}

 protected:
  // Ends the level after delayTime seconds of real time.
  void Complete(bool isSuccess, float delayTime);
};

class DhLevelBehaviour : public LevelBehaviour {
 public:
  static inline engine::Event<bool> LevelCompleted;

  void Initialize(std::function<void()> onInitialized) override;
  // Ends the level; only the first call of an attempt counts.
  void LevelComplete(bool isSuccess, float delay);
  bool IsCompleted() const { return _isCompleted; }

 private:
  bool _isCompleted = false;
};

}  // namespace game
