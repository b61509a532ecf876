#pragma once
// Material: how a renderer's surface looks. Lit materials take the directional
// light, the ambient colour and the fog; unlit ones show their colour as is; a
// sky material paints the background with a vertical gradient. Renderers
// share materials, so changing one recolours every renderer that uses it.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

class Material {
 public:
  enum class Kind { Lit, Unlit, Sky };

  explicit Material(Kind kind = Kind::Lit, Color color = Color::White()) : _kind(kind), _color(color) {}
  static std::shared_ptr<Material> Create(Color color, Kind kind = Kind::Lit) {
    return std::make_shared<Material>(kind, color);
  }
  // A sky: `top` straight up, `horizon` at eye level, `bottom` straight down;
  // `exponent` bends the blend towards the horizon colour.
  static std::shared_ptr<Material> CreateSky(Color top, Color horizon, Color bottom, float exponent = 1.0f);
  // Unlit magenta: what a renderer without a material (or whose material
  // file is missing) shows, so the fault is visible.
  static const std::shared_ptr<Material>& Missing();

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  Kind GetKind() const { return _kind; }
  void SetKind(Kind kind) { _kind = kind; }

  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  const std::shared_ptr<Texture>& MainTexture() const { return _texture; }
  void SetMainTexture(std::shared_ptr<Texture> texture) { _texture = std::move(texture); }

  // Transparent surfaces are blended and drawn after the opaque ones, from
  // the farthest to the nearest. A colour with alpha below 1 is transparent
  // even without the flag, so fading a material out just works.
  bool Transparent() const { return _transparent; }
  void SetTransparent(bool on) { _transparent = on; }
  bool IsTransparent() const { return _transparent || _color.a < 1.0f; }
  // Cut-out surfaces: fragments whose alpha falls below the cutoff are not
  // drawn (0: off). Double-sided surfaces show their back faces too.
  float AlphaCutoff() const { return _alphaCutoff; }
  void SetAlphaCutoff(float cutoff) { _alphaCutoff = cutoff; }
  bool DoubleSided() const { return _doubleSided; }
  void SetDoubleSided(bool on) { _doubleSided = on; }
  // Also affected by fog (on by default; UI-like world quads may opt out).
  bool Fogged() const { return _fogged; }
  void SetFogged(bool on) { _fogged = on; }

  // Ground that is dug into reads darker the deeper it lies below where its
  // mesh started (its local y = 0): `darkness` (0..1) of the colour is gone
  // at `depth` local units down. Shaded in the surface program from the
  // sculpted height itself, so the mesh and its sculpting stay untouched.
  float TrenchDepth() const { return _trenchDepth; }
  float TrenchDarkness() const { return _trenchDarkness; }
  void SetTrenchShade(float depth, float darkness) {
    _trenchDepth = depth > 0 ? depth : 0;
    _trenchDarkness = darkness < 0 ? 0 : darkness > 1 ? 1 : darkness;
  }

  Color SkyTop() const { return _skyTop; }
  Color SkyHorizon() const { return _skyHorizon; }
  Color SkyBottom() const { return _skyBottom; }
  float SkyExponent() const { return _skyExponent; }
  void SetSkyColors(Color top, Color horizon, Color bottom) {
    _skyTop = top;
    _skyHorizon = horizon;
    _skyBottom = bottom;
  }
  void SetSkyExponent(float e) { _skyExponent = e; }

 private:
  std::string _name;
  Kind _kind;
  Color _color;
  std::shared_ptr<Texture> _texture;
  bool _transparent = false;
  bool _fogged = true;
  float _alphaCutoff = 0;
  bool _doubleSided = false;
  float _trenchDepth = 0;
  float _trenchDarkness = 0;
  Color _skyTop{0.25f, 0.45f, 0.85f, 1};
  Color _skyHorizon{0.75f, 0.85f, 0.95f, 1};
  Color _skyBottom{0.35f, 0.33f, 0.3f, 1};
  float _skyExponent = 1.0f;
};

}  // namespace engine
