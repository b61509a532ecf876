/*
 * Restores a stored picture onto the piece renderers, then paints further pieces as items arrive.
 * PlacePieces starts a coroutine that sends items to PlacePiece one at a time; each flight is a
 * tween whose completion calls Paint, which colours the piece and saves. The link between these
 * steps is _currentIndex, the last piece taken, which LoadPicture must set before any placement.
 * The renderers' colours are themselves the record of what is painted, since PiecesData builds the
 * stored string from them.
 */
#include "game/finish/end_game_controller.h"

#include <string_view>

#include "engine/assets/type_info.h"
#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/player_prefs.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween.h"
#include "game/flow/level_behaviour.h"

namespace game {
namespace {

// An unpainted piece keeps the cyan of the picture, faint.
constexpr float GhostAlpha = 0.1f;
// The puff is gone well after its particles have faded.
constexpr float PoofLifetime = 2.0f;

// Empty tokens are kept, so "1C,,0Y" gives three tokens and an empty text gives one; the caller
// relies on this to match tokens to pieces by position. The views point into the text, which must
// outlive them.
std::vector<std::string_view> SplitTokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    tokens.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return tokens;
    start = comma + 1;
  }
}

engine::MeshRenderer* RendererOf(const engine::Ptr<engine::Transform>& piece) {
  return piece ? piece->GetGameObject()->GetComponent<engine::MeshRenderer>() : nullptr;
}

}  // namespace

void EndGameController::Reflect(engine::TypeInfo<EndGameController>& type) {
  type.Field("_poofParticle", &EndGameController::_poofParticle);
  type.Field("_paintedMaterials", &EndGameController::_paintedMaterials);
  type.Field("_pieces", &EndGameController::_pieces);
  type.Method("FindPieces", &EndGameController::FindPieces);
}

void EndGameController::OnAwake() {
  _levelBehaviour = GetComponentInParent<DhLevelBehaviour>();
  LoadPicture();
}

void EndGameController::FindPieces() {
  for (auto* renderer : GetComponentsInChildren<engine::MeshRenderer>(true)) _pieces.emplace_back(renderer->GetTransform());
}

// A stored picture written by another version of the level, or damaged, is
// read as far as it goes: tokens past the last piece are ignored, missing or
// short ones leave their piece unpainted, and one warning says so.
void EndGameController::LoadPicture() {
  const std::string data = engine::PlayerPrefs::GetString(PiecesDataKey);
  // With nothing stored, the pieces keep their authored materials rather than turning into ghosts,
  // and _currentIndex stays at -1, so the first placement takes piece 0.
  if (data.empty()) return;
  const std::vector<std::string_view> tokens = SplitTokens(data);
  bool malformed = tokens.size() != _pieces.size();
  for (std::size_t i = 0; i < _pieces.size(); ++i) {
    std::string_view token = i < tokens.size() ? tokens[i] : std::string_view();
    // A token that is absent altogether is already covered by the count comparison above, so only
    // tokens that exist are checked for their form.
    if (i < tokens.size() && (token.size() < 2 || (token[0] != '0' && token[0] != '1'))) malformed = true;
    const bool painted = token.size() >= 2 && token[0] == '1';
    engine::Color colour = Cyan;
    if (painted) {
      colour = token[1] == 'C' ? Cyan : Yellow;
      // Counting up from -1 leaves the index on the last painted piece: "1C,1Y,0C" ends at 1, and
      // the next placement takes piece 2.
      ++_currentIndex;
    } else {
      colour.a = GhostAlpha;
    }
    engine::MeshRenderer* renderer = RendererOf(_pieces[i]);
    if (!renderer) continue;
    if (painted && !_paintedMaterials.empty()) renderer->SetSharedMaterial(_paintedMaterials.front());
    if (engine::Material* material = renderer->GetMaterial()) material->SetColor(colour);
  }
  if (malformed)
    _log.Warning("The stored picture has " + std::to_string(tokens.size()) + " tokens for " +
                 std::to_string(_pieces.size()) + " pieces, or tokens that are not two characters; " +
                 "what is missing or unreadable stays unpainted.");
}

// A piece counts as painted only at an alpha of exactly 1, which is why the ghost alpha must stay
// below that. A piece without a renderer or material reads as clear and is written as "0Y",
// keeping one token per piece so that positions still match on loading.
std::string EndGameController::PiecesData() const {
  std::string data;
  for (std::size_t i = 0; i < _pieces.size(); ++i) {
    if (i > 0) data += ',';
    engine::MeshRenderer* renderer = RendererOf(_pieces[i]);
    const engine::Color colour =
        renderer && renderer->SharedMaterial() ? renderer->SharedMaterial()->GetColor() : engine::Color::Clear();
    data += colour.a == 1.0f ? '1' : '0';
    data += colour == Cyan ? 'C' : 'Y';
  }
  return data;
}

void EndGameController::SavePicture() const { engine::PlayerPrefs::SetString(PiecesDataKey, PiecesData()); }

// The cast to int matters: _currentIndex starts at -1, and an unsigned comparison would turn that
// into a huge number. With three pieces, index 1 still leaves one free and index 2 leaves none;
// with no pieces the answer is false from the start.
bool EndGameController::IsFreePiece() const { return _currentIndex < static_cast<int>(_pieces.size()) - 1; }

engine::Transform* EndGameController::GetFreePiece() {
  // The index moves when the item takes off, not when it lands, so the piece is already claimed
  // while the flight is under way.
  ++_currentIndex;
  if (_currentIndex >= 0 && _currentIndex < static_cast<int>(_pieces.size()) && _pieces[_currentIndex])
    return _pieces[_currentIndex].Get();
  return GetTransform();
}

void EndGameController::PlacePieces(const std::vector<ObstacleBehaviour*>& obstacles) {
  // The routine runs over many frames, so it holds Ptr handles, through which an obstacle
  // destroyed during a wait reads as null and is passed over.
  std::vector<engine::Ptr<ObstacleBehaviour>> items(obstacles.begin(), obstacles.end());
  StartCoroutine(PlacePiecesRoutine(std::move(items)));
}

engine::Routine EndGameController::PlacePiecesRoutine(std::vector<engine::Ptr<ObstacleBehaviour>> obstacles) {
  for (const auto& held : obstacles) {
    ObstacleBehaviour* obstacle = held.Get();
    if (!obstacle || obstacle->Item.ItemType == ItemType::Tech) continue;
    engine::Transform* item = obstacle->ItemTransform();
    if (!item) continue;
    // The item leaves the pile: physics and the cart's watch let go of it,
    // and a jump still on its way into the cart ends where it is.
    engine::KillTweens(item);
    obstacle->isTrackActivated = false;
    if (obstacle->Rigidbody) obstacle->Rigidbody->SetIsKinematic(true);
    if (obstacle->Collider) obstacle->Collider->SetEnabled(false);
    PlacePiece(item, obstacle->Item.ItemType);
    // The wait follows the last item too, so the level is completed around the time that item
    // lands instead of at its take-off.
    co_yield engine::WaitForSeconds{PieceFlightTime};
  }
  CompleteLevel();
}

void EndGameController::CompleteLevel() {
  if (_levelBehaviour) _levelBehaviour->LevelComplete(true, 1);
}

void EndGameController::PlacePiece(engine::Transform* item, ItemType stackType) {
  if (!IsFreePiece()) {
    CompleteLevel();
    // Ends the placing routine, which would otherwise go on to the remaining items and complete
    // the level a second time.
    StopAllCoroutines();
    engine::PlayerPrefs::SetString(PiecesDataKey, "");
    return;
  }
  engine::Transform* piece = GetFreePiece();
  if (!item) return;
  // The callback runs after the flight, when the controller, item or piece may be gone, so it
  // holds handles and checks them. A lost item does not prevent painting; a lost controller or
  // piece does.
  engine::Ptr<EndGameController> self(this);
  engine::Ptr<engine::Transform> flying(item), target(piece);
  engine::TweenMove(item, piece->Position(), PieceFlightTime).WhenCompleted([self, flying, target, stackType] {
    EndGameController* controller = self.Get();
    if (!controller || !target) return;
    if (flying) flying->GetGameObject()->SetActive(false);
    controller->Paint(target.Get(), stackType);
  });
}

void EndGameController::Paint(engine::Transform* piece, ItemType type) {
  if (_poofParticle) {
    engine::Transform* parent = _levelBehaviour ? _levelBehaviour->GetTransform() : GetTransform();
    if (engine::GameObject* poof = engine::Resources::Instantiate(_poofParticle, parent)) {
      poof->GetTransform()->SetPosition(piece->Position());
      poof->GetTransform()->SetRotation(engine::Quaternion::Identity());
      // The puff hangs under the level and can be destroyed with it before the delay ends, hence
      // the handle and the check.
      engine::Ptr<engine::GameObject> spawned(poof);
      engine::TweenDelayedCall(PoofLifetime, [spawned] {
        if (spawned) engine::Object::Destroy(spawned.Get());
      });
    }
  }
  if (auto* renderer = piece->GetGameObject()->GetComponent<engine::MeshRenderer>()) {
    // The material is swapped before the colour is set; in the other order the colour would go to
    // the material being replaced.
    if (!_paintedMaterials.empty()) renderer->SetSharedMaterial(_paintedMaterials.front());
    if (engine::Material* material = renderer->GetMaterial()) material->SetColor(type == ItemType::Gold ? Yellow : Cyan);
    renderer->SetEnabled(true);
  }
  // A little punch as each piece takes its colour: the picture fills in beats.
  const engine::Vector3 size = piece->LocalScale();
  // Two yoyo loops take the piece to 1.35 times its size and back, 0.18 s in all.
  engine::TweenScale(piece, size * 1.35f, 0.09f).WithLoops(2, engine::LoopKind::Yoyo).WithEase(engine::Ease::OutQuad);
  engine::Audio::Play("paint");
  // Saving must come after the colour is set, because the stored string is read back from the
  // renderers.
  SavePicture();
}

}  // namespace game
