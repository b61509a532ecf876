#pragma once
// CoroutineWorker: the scene component that runs every managed routine of
// its world. Created on first use on an object named "_CoroutineWorker" that
// survives scene loads; one per world.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace vtx {

class CoroutineWorker : public engine::Behaviour {
 public:
  static CoroutineWorker* Instance();

  // Keys of the registered routines, for inspection.
  std::vector<std::string> ActiveCoroutines;

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Subscription _started, _finished, _behaviourDestroyed;
};

}  // namespace vtx
