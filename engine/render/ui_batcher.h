#pragma once
// UiBatcher: groups the UI draw list into draw calls. Quads that share a
// texture and a clip go in one draw; a quad may move ahead of later ones into
// an earlier group when it overlaps none of the quads it would then be drawn
// before, so the picture is the one the list's order gives (only quads that
// share no pixel change places). Untextured quads join a group of a UI atlas
// page and sample its white texel.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/ui_draw_list.h"

namespace engine {

class UiBatcher {
 public:
  struct Batch {
    // A quad's texture (valid while the list is); null: untextured quads only.
    const std::shared_ptr<Texture>* texture = nullptr;
    std::optional<ClipRect> clip;
    std::size_t first = 0, count = 0;  // in Order()
  };
  struct Placed {
    std::uint32_t quad;  // index in the list
    bool white;          // sample the page's white texel (an untextured quad in an atlas group)
    Vector2 whiteUv;
  };

  void Build(const std::vector<UiQuad>& quads);
  const std::vector<Batch>& Batches() const { return _batches; }
  // The quads in drawing order, each batch's contiguous.
  const std::vector<Placed>& Order() const { return _order; }

 private:
  struct Group {
    const std::shared_ptr<Texture>* texture = nullptr;
    const UiQuad* first = nullptr;  // for its clip
    Vector2 whiteUv;
    bool hasWhite = false;
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::vector<std::uint32_t> quads;
  };
  std::vector<Group> _groups;
  std::vector<Batch> _batches;
  std::vector<Placed> _order;
};

}  // namespace engine
