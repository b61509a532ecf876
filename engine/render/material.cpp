/*
 * Builds sky materials and the one fallback material that its callers share.
 */
#include "engine/render/material.h"

namespace engine {

std::shared_ptr<Material> Material::CreateSky(Color top, Color horizon, Color bottom, float exponent) {
  auto m = std::make_shared<Material>(Kind::Sky, Color::White());
  m->SetSkyColors(top, horizon, bottom);
  m->SetSkyExponent(exponent);
  return m;
}

const std::shared_ptr<Material>& Material::Missing() {
  // Built on the first call and then handed out each time, so a change to it persists.
  static const std::shared_ptr<Material> m = [] {
    auto mat = Create({1, 0, 1, 1}, Kind::Unlit);
    mat->SetName("Missing");
    return mat;
  }();
  return m;
}

}  // namespace engine
