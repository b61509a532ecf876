/*
 * Shows one model file in a window of its own, or just prints its counts. Main parses the
 * arguments, loads the file, prints the summary and checks the clip, then mounts the file and
 * hands over to RunWindow. That opens the window and renderer, builds a ViewerScene and loops:
 * advance the world, move the bone markers, render, then present or take the screenshot.
 * ViewerScene instantiates the mounted model and measures it first, since the camera distance,
 * ground, shadow and bone thickness all derive from its bounds. Pointer, wheel and key callbacks
 * reach the scene while the loop runs.
 */
#include "engine/viewer/model_viewer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_components.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/assets/gltf_loader.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/gles_backend.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/window/window.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The resource path the viewed file is mounted at; no asset of the game
// lives there.
constexpr const char* kMountPath = "_Viewer/Model";
// Serves both as the camera's clear colour and as the colour the ground fades into; the two must
// stay equal or the rim of the plane shows.
const Color kBackground{0.80f, 0.84f, 0.90f, 1};

// A negative frame count means no limit. The step dt is used only for a screenshot run; otherwise
// the frame time is measured.
struct ViewerOptions {
  std::string file;
  std::string clip;  // name or number; empty: the first
  std::string screenshot;
  long frames = -1;
  bool headless = false;
  bool skeleton = false;  // start with the skeleton shown
  float dt = 1.0f / 60.0f;
};

// 0: run; 2: bad arguments.
int Parse(int argc, char** argv, ViewerOptions& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following argument and moves i past it, so the loop does not read the value as an
    // option. Returns null, with the error already printed, when the option is the last argument.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "deephaul: %s needs a value\n", a.c_str());
        return nullptr;
      }
      return argv[++i];
    };
    const char* v = nullptr;
    if (a == "--headless") {
      o.headless = true;
      continue;
    }
    // Accepted and ignored here, so that it is not rejected as an unknown option below.
    if (a == "--log") continue;
    if (a == "--skeleton") {
      o.skeleton = true;
      continue;
    }
    if (a != "--view-model" && a != "--clip" && a != "--screenshot" && a != "--frames" && a != "--dt") {
      std::fprintf(stderr, "deephaul: --view-model does not take '%s'\n", a.c_str());
      return 2;
    }
    if (!(v = value())) return 2;
    if (a == "--view-model") o.file = v;
    if (a == "--clip") o.clip = v;
    if (a == "--screenshot") o.screenshot = v;
    if (a == "--frames" || a == "--dt") {
      // Checked before the conversion: a frame count past a long, or an
      // infinite step, is no run that ends.
      const bool frames = a == "--frames";
      char* end = nullptr;
      double n = std::strtod(v, &end);
      // NaN fails every comparison and infinity exceeds both upper bounds, so neither gets
      // through. For frames, 2.5 fails the floor test while 1e3 passes as 1000.
      const bool inRange = frames ? n >= 0 && n <= 1e15 && n == std::floor(n) : n >= 0 && n <= 1;
      // end equal to v means no number was read, and a character left at end means trailing text,
      // as in 12x.
      if (!end || *end || end == v || !inRange) {
        std::fprintf(stderr, "deephaul: %s takes %s, not '%s'\n", a.c_str(),
                     frames ? "a whole number from 0 to 1000000000000000" : "a number of seconds from 0 to 1", v);
        return 2;
      }
      if (a == "--frames") o.frames = static_cast<long>(n);
      // A step of 0 is accepted but leaves the default of 1/60 s in place.
      if (a == "--dt" && n > 0) o.dt = static_cast<float>(n);
    }
  }
  return 0;
}

// A pale ground of a metre grid, its lines fading towards the rim so that the
// plane has no visible edge against the background.
std::shared_ptr<Texture> GridTexture(int cells) {
  constexpr int kSize = 512;
  auto t = std::make_shared<Texture>(kSize, kSize);
  auto& px = t->Pixels();
  // May be fractional: 14 cells give about 36.57 texels each. Hence the fmod below, which keeps
  // the lines from drifting across the texture.
  const float cell = static_cast<float>(kSize) / static_cast<float>(cells);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float fx = std::fmod(static_cast<float>(x), cell), fy = std::fmod(static_cast<float>(y), cell);
      bool line = fx < 1.5f || fy < 1.5f;
      float dx = (static_cast<float>(x) - kSize / 2.0f) / (kSize / 2.0f),
            dy = (static_cast<float>(y) - kSize / 2.0f) / (kSize / 2.0f);
      // 1 at the centre, 0 at the circle that touches the texture's edges and beyond it in the
      // corners.
      float fade = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      Color ground = line ? Color(0.60f, 0.61f, 0.64f, 1) : Color(0.86f, 0.86f, 0.87f, 1);
      // The factor 1.6 keeps the full ground colour while fade is at least 0.625, that is out to
      // 0.375 of the half width; from there it blends into the background.
      Color c = Color::Lerp(kBackground, ground, std::min(1.0f, fade * 1.6f));
      std::size_t at = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
      px[at] = static_cast<std::uint8_t>(c.r * 255);
      px[at + 1] = static_cast<std::uint8_t>(c.g * 255);
      px[at + 2] = static_cast<std::uint8_t>(c.b * 255);
      px[at + 3] = 255;
    }
  return t;
}

// A soft dark disc, the model's blob shadow.
std::shared_ptr<Texture> BlobTexture() {
  constexpr int kSize = 64;
  auto t = std::make_shared<Texture>(kSize, kSize);
  auto& px = t->Pixels();
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float dx = (static_cast<float>(x) + 0.5f) / (kSize / 2.0f) - 1;
      float dy = (static_cast<float>(y) + 0.5f) / (kSize / 2.0f) - 1;
      float r = std::sqrt(dx * dx + dy * dy);
      float a = std::clamp(1.0f - r, 0.0f, 1.0f);
      std::size_t at = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
      px[at] = px[at + 1] = px[at + 2] = 20;
      // Squaring a softens the rim. Halfway out a is 0.5, so alpha is 0.25 * 0.55 * 255, stored as
      // 35; from the inscribed circle outwards it is 0, which hides the quad's corners.
      px[at + 3] = static_cast<std::uint8_t>(a * a * 0.55f * 255);
    }
  return t;
}

// An axis-aligned box that starts inside out, so the first Add sets both corners to its point. Add
// updates all three axes together, which is why Empty can test x alone.
struct Bounds {
  Vector3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
              std::numeric_limits<float>::max()};
  Vector3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
              -std::numeric_limits<float>::max()};
  bool Empty() const { return min.x > max.x; }
  void Add(Vector3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
};

// The model's extent in the world as it stands now.
Bounds MeasureModel(GameObject* root) {
  Bounds b;
  for (auto* r : root->GetComponentsInChildren<SkinnedMeshRenderer>()) {
    if (!r->SharedMesh()) continue;
    Mesh posed;
    r->BakeMesh(posed);
    for (const auto& p : posed.positions)
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) b.Add(p);
  }
  for (auto* f : root->GetComponentsInChildren<MeshFilter>()) {
    const auto& mesh = f->SharedMesh();
    if (!mesh) continue;
    const Matrix4x4& m = f->GetTransform()->LocalToWorldMatrix();
    for (const auto& p : mesh->positions) {
      Vector3 w = m.MultiplyPoint3x4(p);
      if (std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) b.Add(w);
    }
  }
  return b;
}

// The scene around the model: camera, sun, ground, shadow, and the input
// that moves the camera and steps the clips.
class ViewerScene {
 public:
  // Stops early when the model cannot be instantiated, leaving the root null; callers must check
  // Built before using the scene, because ShowMesh goes through the root unchecked. The model
  // reference is kept, so it has to outlive the scene.
  ViewerScene(World& world, const ModelData& model, const ViewerOptions& o) : _world(world), _model(model) {
    RenderSettings::Reset();
    RenderSettings::SetAmbientLight(Color(0.50f, 0.53f, 0.60f, 1));
    GameObject* cam = world.CreateGameObject("Viewer Camera");
    _camera = cam->AddComponent<Camera>();
    _camera->SetClearFlags(CameraClearFlags::SolidColor);
    _camera->SetBackgroundColor(kBackground);
    _camera->SetFieldOfView(35);
    GameObject* sun = world.CreateGameObject("Viewer Sun");
    sun->GetTransform()->SetRotation(Quaternion::Euler(45, -35, 0));
    sun->AddComponent<Light>()->SetColor(Color(1, 0.96f, 0.90f, 1));

    _root = Resources::Instantiate(Resources::Load(kMountPath), nullptr, &world);
    if (!_root) return;
    // Measured before BuildAnimator starts a clip, so the framing comes from the pose the model is
    // instantiated in. The ground and shadow are created later and outside the root, so they do
    // not count.
    Bounds b = MeasureModel(_root);
    // With no usable vertex a unit cube stands in, so that the sizes below stay finite.
    if (b.Empty()) b.Add({0, 0, 0}), b.Add({1, 1, 1});
    Vector3 size = b.max - b.min;
    // Half the box's diagonal, the radius of a sphere around the whole box. The floor of 0.05
    // keeps the camera distance above zero for a model that is a single point.
    _radius = std::max(0.05f, size.Magnitude() * 0.5f);
    _target = (b.min + b.max) * 0.5f;
    // A sphere just fits a view cone when its distance is radius / sin(half angle). For radius 1
    // and 17.5 degrees that is about 3.33, and the 15% margin makes it 3.82. The 35 here must
    // match the field of view set above.
    _distance = _radius / std::sin(35.0f * 0.5f * 3.14159265f / 180.0f) * 1.15f;
    // The planes are set once and do not follow Zoom. At about 0.076 and 76 radii they enclose the
    // 0.3 to 40 radii that Zoom allows.
    _camera->SetNearClipPlane(_distance * 0.02f);
    _camera->SetFarClipPlane(_distance * 20);

    // The ground under the model's lowest point; Plane is ten units a side.
    float extent = std::max({size.x, size.z, size.y}) * 4;
    // A model 1.8 units at its largest gives an extent of 7.2, a step of 0.5 and 14 cells. The
    // lower bound matters for an extent of 0, where GridTexture would otherwise divide by zero
    // cells.
    int cells = std::clamp(static_cast<int>(std::round(extent / GridStep(extent))), 4, 64);
    GameObject* ground = world.CreateGameObject("Viewer Ground");
    ground->GetTransform()->SetPosition({_target.x, b.min.y, _target.z});
    ground->GetTransform()->SetLocalScale(Vector3::One() * (extent / 10));
    ground->AddComponent<MeshFilter>(Mesh::Shared("Plane"));
    // Unlit, so that the sun does not tint the texture's rim away from the background colour.
    auto groundMaterial = Material::Create(Color::White(), Material::Kind::Unlit);
    groundMaterial->SetMainTexture(GridTexture(cells));
    ground->AddComponent<MeshRenderer>(groundMaterial);
    GameObject* blob = world.CreateGameObject("Viewer Shadow");
    // Lifted slightly off the ground, as two surfaces at the same height would flicker in the
    // depth test. The lift scales with the model.
    blob->GetTransform()->SetPosition({_target.x, b.min.y + _radius * 0.004f, _target.z});
    float shadow = std::max(size.x, size.z) * 1.3f;
    blob->GetTransform()->SetLocalScale(Vector3::One() * (shadow / 10));
    blob->AddComponent<MeshFilter>(Mesh::Shared("Plane"));
    auto blobMaterial = Material::Create(Color::White(), Material::Kind::Unlit);
    blobMaterial->SetMainTexture(BlobTexture());
    blobMaterial->SetTransparent(true);
    blob->AddComponent<MeshRenderer>(blobMaterial);

    BuildAnimator(o.clip);
    BuildSkeleton();
    // Goes through the key handler so that the markers, the mesh and the flag change together. It
    // has to follow BuildSkeleton, which creates the markers.
    if (o.skeleton) Key('k');
    UpdateCamera();
  }

  bool Built() const { return _root != nullptr; }

  // Turns the orbit by 0.4 degrees of yaw per pixel, so 100 pixels make 40 degrees. Pitch stops at
  // 85, short of the vertical, where the view direction would line up with the up axis and the
  // camera's roll would be undefined.
  void Drag(Vector2 delta) {
    _yaw += delta.x * 0.4f;
    _pitch = std::clamp(_pitch - delta.y * 0.3f, -10.0f, 85.0f);
    UpdateCamera();
  }
  // Scales the distance by 0.88 per step, so zooming feels the same near and far, and one step in
  // and one step out cancel unless a limit was hit. Positive steps move closer.
  void Zoom(float steps) {
    _distance = std::clamp(_distance * std::pow(0.88f, steps), _radius * 0.3f, _radius * 40);
    UpdateCamera();
  }
  void Key(char key) {
    if ((key == 'n' || key == 'p') && !_states.empty()) {
      int n = static_cast<int>(_states.size());
      // Stepping back adds n - 1 rather than subtracting 1, which keeps the remainder from going
      // negative: with 4 clips, 0 goes to 3.
      _clip = (_clip + (key == 'n' ? 1 : n - 1)) % n;
      _animator->Play(_states[static_cast<std::size_t>(_clip)]);
      std::printf("clip %s\n", _states[static_cast<std::size_t>(_clip)].c_str());
      std::fflush(stdout);
    } else if (key == 'k') {
      _skeletonShown = !_skeletonShown;
      for (auto& m : _markers)
        if (auto* go = m.marker.Get()) go->SetActive(_skeletonShown);
      // The bones lie inside the skin, which the depth test would draw over
      // them: the mesh steps aside while they show ('m' brings it back).
      ShowMesh(!_skeletonShown);
      // Places the markers at once, since FollowBones skips them while they are hidden and their
      // last positions may be stale.
      FollowBones();
    } else if (key == 'm') {
      ShowMesh(!_meshShown);
    }
  }
  // After the frame's animation: the bone markers follow their joints.
  void FollowBones() {
    if (!_skeletonShown) return;
    for (auto& m : _markers) {
      GameObject* go = m.marker.Get();
      Transform* joint = m.joint.Get();
      if (!go || !joint) continue;
      Vector3 a = joint->Position();
      Transform* parent = m.parent.Get();
      // A joint without a parent joint gets length 0 and shows as a small cube, thick on every
      // side.
      Vector3 b = parent ? parent->Position() : a;
      Vector3 d = b - a;
      float length = d.Magnitude();
      float thick = _radius * 0.02f;
      go->GetTransform()->SetPosition((a + b) * 0.5f);
      if (length > 1e-6f) {
        // LookRotation needs an up vector that is not parallel to the direction, so a nearly
        // vertical bone uses the right axis instead.
        Vector3 up = std::abs(d.y) > 0.99f * length ? Vector3::Right() : Vector3::Up();
        go->GetTransform()->SetRotation(Quaternion::LookRotation(d / length, up));
      }
      go->GetTransform()->SetLocalScale({thick, thick, std::max(length, thick)});
    }
  }

 private:
  static float GridStep(float extent) {
    // A round step: 1, 2 or 5 times a power of ten, some twenty cells across.
    float raw = extent / 20;
    // The floor of 1e-6 keeps log10 away from zero. An extent of 7.2 gives raw 0.36 and p 0.1; 0.1
    // and 0.2 are too small, so the step is 0.5.
    float p = std::pow(10.0f, std::floor(std::log10(std::max(raw, 1e-6f))));
    for (float m : {1.0f, 2.0f, 5.0f, 10.0f})
      if (p * m >= raw) return p * m;
    // Reached only if rounding in pow leaves ten times p just below raw.
    return p * 10;
  }

  // Touches renderers under the model's root only; the ground, shadow and bone markers are
  // separate objects and stay as they are.
  void ShowMesh(bool shown) {
    _meshShown = shown;
    for (auto* r : _root->GetComponentsInChildren<SkinnedMeshRenderer>(true)) r->SetEnabled(shown);
    for (auto* r : _root->GetComponentsInChildren<MeshRenderer>(true)) r->SetEnabled(shown);
  }

  // Fills the animator's states and _states in the same order, so that _clip indexes both. Without
  // animations the animator stays null and _states empty, which is what makes Key ignore n and p.
  void BuildAnimator(const std::string& wanted) {
    if (_model.animations.empty()) return;
    _animator = _root->AddComponent<Animator>();
    for (const auto& a : _model.animations) {
      Animator::State s;
      s.name = a.name;
      s.clip = AnimationClip::Load(std::string(kMountPath) + "#" + a.name);
      _animator->States().push_back(s);
      _states.push_back(a.name);
    }
    _clip = 0;
    // Main has checked that the wanted clip is there.
    for (std::size_t i = 0; i < _states.size(); ++i)
      if (_states[i] == wanted || std::to_string(i) == wanted) {
        _clip = static_cast<int>(i);
        break;
      }
    _animator->Play(_states[static_cast<std::size_t>(_clip)]);
  }

  void BuildSkeleton() {
    auto material = Material::Create(Color(1.0f, 0.55f, 0.15f, 1), Material::Kind::Unlit);
    // Flags by node index, so a joint shared by several skins still gets one marker.
    std::vector<bool> isJoint(_model.nodes.size(), false);
    for (const auto& s : _model.skins)
      for (int j : s.joints) isJoint[static_cast<std::size_t>(j)] = true;
    // The template's objects carry the nodes' unique names.
    for (std::size_t i = 0; i < _model.nodes.size(); ++i) {
      if (!isJoint[i]) continue;
      Transform* joint = FindNode(static_cast<int>(i));
      if (!joint) continue;
      int p = _model.nodes[i].parent;
      // A parent node that is not itself a joint is dropped, so no bone is drawn to a mere
      // grouping node above the skeleton.
      Transform* parent = p >= 0 && isJoint[static_cast<std::size_t>(p)] ? FindNode(p) : nullptr;
      GameObject* marker = _world.CreateGameObject("Viewer Bone " + _model.nodes[i].name);
      marker->AddComponent<MeshFilter>(Mesh::Shared("Cube"));
      marker->AddComponent<MeshRenderer>(material);
      marker->SetActive(false);
      _markers.push_back({Ptr<GameObject>(marker), Ptr<Transform>(joint), Ptr<Transform>(parent)});
    }
  }

  // Walks up from the node to a top-level one, then joins the names in reverse into a path such as
  // Hips/Spine/Head, looked up from the model's root. Returns null when there is no such object,
  // and callers must allow for it.
  Transform* FindNode(int node) {
    std::vector<int> chain;
    for (int at = node; at >= 0; at = _model.nodes[static_cast<std::size_t>(at)].parent) chain.push_back(at);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      path += (path.empty() ? "" : "/") + _model.nodes[static_cast<std::size_t>(*it)].name;
    return _root->GetTransform()->Find(path);
  }

  // Puts the eye _distance behind the target along the orbit's forward axis. Call it after any
  // change to yaw, pitch or distance; nothing else moves the camera.
  void UpdateCamera() {
    Quaternion orbit = Quaternion::Euler(_pitch, _yaw, 0);
    Vector3 eye = _target - orbit * Vector3::Forward() * _distance;
    _camera->GetTransform()->SetPosition(eye);
    _camera->GetTransform()->LookAt(_target);
  }

  // Guarded handles, checked again at each use. The parent is null for a joint that has no parent
  // joint.
  struct Marker {
    Ptr<GameObject> marker;
    Ptr<Transform> joint, parent;
  };

  World& _world;
  const ModelData& _model;
  Camera* _camera = nullptr;
  GameObject* _root = nullptr;
  Animator* _animator = nullptr;
  std::vector<std::string> _states;
  int _clip = -1;
  bool _skeletonShown = false, _meshShown = true;
  std::vector<Marker> _markers;
  Vector3 _target;
  float _radius = 1, _distance = 3;
  // Three-quarter view from the front, a little above: models face +z.
  float _yaw = 200, _pitch = 18;
};

// Returns the process's exit status. Locals are destroyed in reverse order, so the scene, world
// and renderer go before the window that was opened ahead of them.
int RunWindow(const ViewerOptions& o, const ModelData& model) {
  Window window;
  std::string error;
  Window::Options wo;
  wo.width = 720;
  wo.height = 720;
  if (!window.Open(wo, error)) {
    std::fprintf(stderr, "deephaul: no window: %s\n", error.c_str());
    return 1;
  }
  Screen::SetSize(window.Width(), window.Height());
  Renderer renderer(std::make_unique<GlesBackend>());
  if (!renderer.Initialize(error)) {
    std::fprintf(stderr, "deephaul: the renderer cannot draw: %s\n", error.c_str());
    return 1;
  }
  World world{World::ClockMode::Manual};
  World::CurrentScope current(world);
  ViewerScene scene(world, model, o);
  if (!scene.Built()) return 1;
  bool dragging = false;
  Vector2 last;
  window.SetPointerSink([&](PointerPhase phase, int, Vector2 p) {
    if (phase == PointerPhase::Down) dragging = true;
    if (phase == PointerPhase::Move && dragging) scene.Drag(p - last);
    if (phase == PointerPhase::Up) dragging = false;
    // Updated on every event, Down included, so the first Move of a drag is measured from where
    // the pointer went down.
    last = p;
  });
  window.SetWheelCallback([&](float steps) { scene.Zoom(steps); });
  window.SetKeyCallback([&](char key) { scene.Key(key); });
  bool quit = false;
  window.SetBackCallback([&] { quit = true; });

  const bool fixedStep = !o.screenshot.empty();
  // A screenshot run draws at least one frame, even when the count is 0 or left at -1.
  const long lastFrame = fixedStep ? std::max(1L, o.frames) : o.frames;
  auto before = std::chrono::steady_clock::now();
  for (long frame = 0; !quit && window.PumpEvents() && (lastFrame < 0 || frame < lastFrame || fixedStep);) {
    Screen::SetSize(window.Width(), window.Height());
    auto now = std::chrono::steady_clock::now();
    // Screenshots use a fixed step, so frame 60 at 1/60 s shows one second of animation however
    // slow the machine is. Otherwise the measured time is capped at 0.1 s, so a stall does not
    // make the clip jump.
    float delta = fixedStep ? o.dt : std::min(0.1f, std::chrono::duration<float>(now - before).count());
    before = now;
    world.Frame(delta);
    scene.FollowBones();
    renderer.Render(world);
    ++frame;
    if (fixedStep && frame >= lastFrame) {
      // Taken before SwapBuffers, after which the back buffer's contents are no longer guaranteed.
      bool written = window.Screenshot(o.screenshot);
      if (!written) std::fprintf(stderr, "deephaul: could not write %s\n", o.screenshot.c_str());
      world.Quit();
      return written ? 0 : 1;
    }
    window.SwapBuffers();
    if (!window.IsOffscreen()) window.WaitForNextFrame();
  }
  world.Quit();
  return 0;
}

}  // namespace

// Looks for the exact option at any position after the program name, without validating the rest;
// Parse does that later.
bool ModelViewer::Requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--view-model") return true;
  return false;
}

// Vertices and triangles are summed over the primitives of every mesh, with three indices to a
// triangle: 9072 indices count as 3024.
std::string ModelViewer::Summary(const std::string& file, const ModelData& model) {
  std::size_t vertices = 0, triangles = 0;
  for (const auto& mesh : model.meshes)
    for (const auto& p : mesh.primitives) {
      vertices += p.positions.size();
      triangles += p.indices.size() / 3;
    }
  return "model " + file + ": nodes=" + std::to_string(model.nodes.size()) +
         " meshes=" + std::to_string(model.meshes.size()) + " skins=" + std::to_string(model.skins.size()) +
         " clips=" + std::to_string(model.animations.size()) + " vertices=" + std::to_string(vertices) +
         " triangles=" + std::to_string(triangles);
}

// Returns 2 for bad arguments, 1 when loading, the clip check or the window run fails, and 0
// otherwise.
int ModelViewer::Main(int argc, char** argv) {
  ViewerOptions o;
  if (Parse(argc, argv, o) != 0) return 2;
  if (o.file.empty()) {
    std::fprintf(stderr, "deephaul: --view-model needs a file\n");
    return 2;
  }
  if (std::getenv("DH_LOG") == nullptr) Debug::SetConsoleLevel(LogType::Warning);
  RegisterRenderComponents();
  RegisterAnimComponents();
  std::error_code ec;
  std::string full = fs::absolute(o.file, ec).string();
  std::string error;
  auto model = GltfLoader::LoadFile(full, o.file, error);
  if (!model) {
    std::fprintf(stderr, "deephaul: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", Summary(o.file, *model).c_str());
  // Flushed so that a reader on a pipe gets the line now rather than when the viewer closes.
  std::fflush(stdout);
  if (!o.clip.empty()) {
    bool found = false;
    // Must accept the same names and indices as BuildAnimator, which falls back to the first clip
    // without an error.
    for (std::size_t i = 0; i < model->animations.size(); ++i)
      found = found || model->animations[i].name == o.clip || std::to_string(i) == o.clip;
    if (!found) {
      std::fprintf(stderr, "deephaul: %s: has no clip '%s'\n", o.file.c_str(), o.clip.c_str());
      return 1;
    }
  }
  // Placed after the clip check, so a headless run also reports an unknown clip, and before
  // anything needs a window.
  if (o.headless) return 0;
  GltfLoader::Mount(kMountPath, full, o.file);
  int rc = RunWindow(o, *model);
  GltfLoader::Mount(kMountPath, "", "");
  return rc;
}

}  // namespace engine
