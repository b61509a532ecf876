#pragma once
// EndGameController: the picture in a level's finish area. At the finish the
// cart's gold and diamonds fly one by one onto the next unpainted pieces and
// paint them yellow or cyan. The painted state is stored after every piece,
// so the picture grows over several levels; once it is full the next
// placement wins the level and the stored picture starts again from empty.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "framework/runtime/vtx_log.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/flow/level_singleton.h"

namespace engine {
template <class T>
class TypeInfo;
class Material;
class Transform;
}  // namespace engine

namespace game {

class DhLevelBehaviour;

class EndGameController : public LevelSingleton<EndGameController> {
 public:
  // Where the picture is kept in the preference store.
  static constexpr const char* PiecesDataKey = "PiecesData";
  // A diamond paints its piece cyan, gold yellow.
  static constexpr engine::Color Cyan{0, 1, 1, 1};
  static constexpr engine::Color Yellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  // Seconds an item takes to fly onto its piece, and between two items.
  static constexpr float PieceFlightTime = 0.15f;

  static void Reflect(engine::TypeInfo<EndGameController>& type);

  // The cart's items at the finish, in arrival order: the gold and diamonds
  // are placed 0.15 s apart, then the level is won.
  void PlacePieces(const std::vector<ObstacleBehaviour*>& obstacles);
  // Flies one item onto the next free piece and paints it; with no piece
  // free, the level is won and the stored picture is cleared instead.
  void PlacePiece(engine::Transform* item, ItemType stackType);
  bool IsFreePiece() const;
  // Takes the next piece (the controller's own transform once the picture
  // has run out).
  engine::Transform* GetFreePiece();
  // Authoring: lists the transform of every renderer under the controller.
  void FindPieces();

  // The picture as it is stored: one two-character token per piece.
  std::string PiecesData() const;
  int CurrentIndex() const { return _currentIndex; }
  const std::vector<engine::Ptr<engine::Transform>>& Pieces() const { return _pieces; }

 protected:
  void OnAwake() override;

 private:
  engine::Routine PlacePiecesRoutine(std::vector<engine::Ptr<ObstacleBehaviour>> obstacles);
  void LoadPicture();
  void SavePicture() const;
  void Paint(engine::Transform* piece, ItemType type);
  void CompleteLevel();

  engine::TemplatePtr _poofParticle;
  std::vector<std::shared_ptr<engine::Material>> _paintedMaterials;
  std::vector<engine::Ptr<engine::Transform>> _pieces;
  engine::Ptr<DhLevelBehaviour> _levelBehaviour;
  int _currentIndex = -1;
  vtx::VtxLog _log{"EndGameController", vtx::DebugLevels::Warning};
};

}  // namespace game
