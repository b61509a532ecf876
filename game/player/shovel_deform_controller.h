#pragma once
// ShovelDeformController: while active, casts a ray down from the shovel and
// presses the ground's sculpting brush where it hits, digging the trench.
#include <cstdint>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"

namespace engine {
class SculptableMesh;
}

namespace game {

class ShovelDeformController : public engine::Behaviour {
 public:
  void Activate(bool isActive) { _isActive = isActive; }
  bool IsActive() const { return _isActive; }

  void Update() override;

  static void Reflect(engine::TypeInfo<ShovelDeformController>& type);

 private:
  std::uint32_t _layerMask = 0xFFFFFFFFu;
  // The ground is laid in pieces; the brush the rig sets up on one of them
  // is the brush used on whichever piece lies under the shovel.
  engine::Ptr<engine::SculptableMesh> _brushSettings;
  bool _isActive = false;
};

}  // namespace game
