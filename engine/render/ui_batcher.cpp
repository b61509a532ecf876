/*
 * Sorts a frame's quads into draw calls in one pass. A quad joins a group made earlier or opens a
 * new one, and the finished groups are then flattened into the batches and the drawing order.
 * Groups and batches point at textures inside the quad list, so that list must stay alive and
 * unchanged while the batches are used.
 */
#include "engine/render/ui_batcher.h"

#include <algorithm>

#include "engine/render/ui_atlas.h"

namespace engine {

namespace {

bool SameClip(const std::optional<ClipRect>& a, const std::optional<ClipRect>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->xMin == b->xMin && a->yMin == b->yMin && a->xMax == b->xMax && a->yMax == b->yMax);
}

}  // namespace

void UiBatcher::Build(const std::vector<UiQuad>& quads) {
  std::size_t used = 0;  // groups are reused from frame to frame, with their vectors
  for (std::uint32_t i = 0; i < quads.size(); ++i) {
    const UiQuad& q = quads[i];
    const Texture* tex = q.texture.get();
    float x0 = q.position[0].x, x1 = x0, y0 = q.position[0].y, y1 = y0;
    for (const Vector2& p : q.position) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    Group* into = nullptr;
    // Newest group first: joining group g draws the quad before everything in the groups after g,
    // so the walk ends at a group whose box it overlaps. That group itself may still be joined, as
    // the quad lands last in it. The box spans all the group's quads, gaps included.
    for (std::size_t g = used; g-- > 0;) {
      Group& group = _groups[g];
      if (SameClip(group.first->clip, q.clip)) {
        if ((group.texture ? group.texture->get() : nullptr) == tex || (!tex && group.hasWhite)) {
          into = &group;
          break;
        }
        // A group of untextured quads only takes an atlas page's texture:
        // its quads sample the page's white texel from then on.
        Vector2 uv;
        if (!group.texture && UiAtlas::WhiteUv(tex, uv)) {
          group.texture = &q.texture;
          group.whiteUv = uv;
          group.hasWhite = true;
          into = &group;
          break;
        }
      }
      // Strictly overlapping boxes: quads that only touch share no pixel.
      if (x0 < group.xMax && group.xMin < x1 && y0 < group.yMax && group.yMin < y1) break;
    }
    if (!into) {
      if (used == _groups.size()) _groups.emplace_back();
      into = &_groups[used++];
      into->texture = tex ? &q.texture : nullptr;
      into->first = &q;
      // A null texture is in no atlas, which resets the flag on a reused group.
      into->hasWhite = UiAtlas::WhiteUv(tex, into->whiteUv);
      into->xMin = x0, into->yMin = y0, into->xMax = x1, into->yMax = y1;
      into->quads.clear();
    } else {
      into->xMin = std::min(into->xMin, x0), into->yMin = std::min(into->yMin, y0);
      into->xMax = std::max(into->xMax, x1), into->yMax = std::max(into->yMax, y1);
    }
    into->quads.push_back(i);
  }
  // Groups are final only now: a late atlas quad can still give an untextured group its texture,
  // turning the quads already in it white.
  _batches.clear();
  _order.clear();
  for (std::size_t g = 0; g < used; ++g) {
    const Group& group = _groups[g];
    _batches.push_back({group.texture, group.first->clip, _order.size(), group.quads.size()});
    for (std::uint32_t i : group.quads) {
      bool white = group.texture && !quads[i].texture;
      _order.push_back({i, white, group.whiteUv});
    }
  }
}

}  // namespace engine
