/*
 * Checks how an Animator turns clips, parameters, triggers, events and rig layers into bone poses,
 * and how the same setup is read from scene JSON. The code-built tests use clips that hold one
 * bone at a constant x, so a single coordinate tells which clip plays and how far a fade has gone.
 * Tests advance time themselves, through the world or by calling Evaluate, so expected values
 * follow from the step sizes. The data tests first write a model under a temporary resource root,
 * then instantiate JSON that refers to it. A LogCapture must exist before the calls whose errors
 * it is to count.
 */
#include "engine/anim/animator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/anim/anim_components.h"
#include "engine/assets/gltf_test_model.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"

using namespace engine;
using engine::testing_support::TestModel;
namespace fs = std::filesystem;

namespace {

// A clip holding bone "Arm" at x = `x` (keys at 0 and `length` s).
std::shared_ptr<AnimationClip> HoldAt(const char* name, float x, float length = 1) {
  auto clip = std::make_shared<AnimationClip>(name, "test");
  AnimationClip::Channel c;
  c.bone = "Arm";
  // Two equal keys give the clip a length without any motion: with x 20 and length 0.5 it lasts
  // half a second and reads 20 throughout.
  c.times = {0, length};
  c.values = {{x, 0, 0, 0}, {x, 0, 0, 0}};
  clip->AddChannel(c);
  return clip;
}

class Listener : public Behaviour {
 public:
  void OnStep() { ++steps; }
  int steps = 0;
  // Event bindings name their method by string, so OnStep has to be registered here to be found.
  static void Reflect(TypeInfo<Listener>& t) { t.Method("OnStep", &Listener::OnStep); }
};

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAnimComponents();
    ComponentRegistry::Register<Listener>();
    GameObject* root = world.CreateGameObject("Runner");
    arm = world.CreateGameObject("Arm", world.CreateGameObject("Body", root->GetTransform())->GetTransform())
              ->GetTransform();
    animator = root->AddComponent<Animator>();
    // Order matters: Idle comes first and is the state the tests start in, and a later test
    // reaches Run's clip as index 1.
    animator->States() = {{"Idle", HoldAt("idle", 0)}, {"Run", HoldAt("run", 10)}, {"Dig", HoldAt("dig", 20, 0.5f)}};
    animator->DeclareInteger("State", 0);
    animator->DeclareTrigger("Dig");
    Animator::Transition toRun;
    toRun.from = "Idle", toRun.to = "Run", toRun.parameter = "State", toRun.value = 1, toRun.duration = 0.5f;
    Animator::Transition toIdle;
    toIdle.from = "Run", toIdle.to = "Idle", toIdle.parameter = "State", toIdle.value = 0, toIdle.duration = 0.5f;
    Animator::Transition dig;
    // From "Any" this can fire in whatever state is current. With duration 0 there is no fade, so
    // Dig's pose shows in the very step that takes the trigger.
    dig.from = "Any", dig.to = "Dig", dig.trigger = "Dig", dig.duration = 0;
    Animator::Transition digDone;
    // No parameter or trigger is set, so played time alone decides. exitTime counts clip lengths:
    // 1 means 0.5 s for the Dig clip.
    digDone.from = "Dig", digDone.to = "Idle", digDone.exitTime = 1, digDone.duration = 0.1f;
    animator->Transitions() = {toRun, toIdle, dig, digDone};
  }
  float ArmX() const { return arm->LocalPosition().x; }

  World world;
  Transform* arm = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TheStateParameterCrossFadesBetweenClipsOnTheManualClock) {
  world.Frame(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_FLOAT_EQ(ArmX(), 0);

  animator->SetInteger("State", 1);
  // Each frame of 0.1 s moves the fade a fifth of the way: the pose is the
  // weighted blend of the two clips.
  const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f};
  // The fade lasts 0.5 s, so a 0.1 s frame adds 0.2 to the weight. At 0.4, x is 0 * 0.6 + 10 * 0.4
  // = 4.
  for (float w : expected) {
    world.Frame(0.1f);
    EXPECT_EQ(animator->NextStateName(), "Run");
    EXPECT_NEAR(animator->TransitionWeight(), w, 1e-4f);
    EXPECT_NEAR(ArmX(), 10 * w, 1e-3f);
  }
  world.Frame(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "Run");
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_NEAR(ArmX(), 10, 1e-4f);

  animator->SetInteger("State", 0);
  // Six frames: five complete the 0.5 s fade back and one is to spare, so rounding in the summed
  // time cannot leave it unfinished.
  world.RunFor(0.6f, 0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_NEAR(ArmX(), 0, 1e-4f);
}

TEST_F(AnimatorTest, ATriggerIsConsumedByOneTransitionAndTheStateExitsAfterItsClip) {
  animator->Evaluate(0.1f);
  animator->SetTrigger("Dig");
  EXPECT_TRUE(animator->IsTriggerSet("Dig"));
  animator->Evaluate(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "Dig");
  EXPECT_FALSE(animator->IsTriggerSet("Dig"));
  EXPECT_NEAR(ArmX(), 20, 1e-4f);
  // Not before one clip length (0.5 s) has played.
  animator->Evaluate(0.3f);
  EXPECT_EQ(animator->CurrentStateName(), "Dig");
  EXPECT_FALSE(animator->IsInTransition());
  // The step that entered Dig counts as played time: 0.1 + 0.3 + 0.1 reaches 0.5 s, and the extra
  // 0.01 s carries it past the limit whatever the rounding.
  animator->Evaluate(0.1f);
  animator->Evaluate(0.01f);
  EXPECT_EQ(animator->NextStateName(), "Idle");
  // Two seconds is far more than the 0.1 s fade to Idle, and long enough for a trigger still set
  // to show up as a second Dig.
  for (int i = 0; i < 20; ++i) animator->Evaluate(0.1f);
  // The consumed trigger does not dig again.
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_NEAR(ArmX(), 0, 1e-4f);
}

TEST_F(AnimatorTest, RigLayersBlendTheirPoseOverTheAnimatedOneByWeightWithoutAccumulating) {
  auto* pose = arm->GetGameObject()->AddComponent<RigLayer>();
  pose->AddBone(arm, Quaternion::Euler(0, 0, 90));
  auto* nod = arm->GetGameObject()->AddComponent<RigLayer>();
  // Additive, and listed after the absolute layer: in the opposite order, the absolute layer at
  // full weight would overwrite the nod.
  nod->AddBone(arm, Quaternion::Euler(0, 0, 10), true);
  animator->RigLayers() = {Ptr<RigLayer>(pose), Ptr<RigLayer>(nod)};

  // Angles about z: the first layer gives 90 * pose, the second adds 10 * nod. For weights 0.5 and
  // 0.5 that is 45 + 5 = 50.
  const struct {
    float pose, nod, angle;
  } cases[] = {{0, 0, 0}, {0.5f, 0, 45}, {1, 0, 90}, {1, 1, 100}, {0.5f, 0.5f, 50}, {0, 1, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    pose->SetWeight(c.pose);
    nod->SetWeight(c.nod);
    // Layers blend from the bone's present rotation, and the clips have no rotation keys. Unless
    // the animator resets the bone before each step, a nod of weight 1 would reach 50 degrees
    // after five steps, not 10.
    for (int i = 0; i < 5; ++i) animator->Evaluate(0.1f);  // the same each frame
    EXPECT_NEAR(Quaternion::Angle(arm->LocalRotation(), Quaternion::Identity()), c.angle, 0.05f);
    EXPECT_NEAR(ArmX(), 0, 1e-4f);  // the clip still places the bone
  }
  // The setter clamps to 0..1, so a tween that overshoots cannot push the blend past the layer's
  // pose.
  pose->SetWeight(7);
  EXPECT_EQ(pose->Weight(), 1);
}

TEST_F(AnimatorTest, EventsFireEachTimeThePlayedTimePassesThemAndCallBoundMethods) {
  auto* listener = world.CreateGameObject("Listener")->AddComponent<Listener>();
  Animator::EventBinding step;
  step.state = "Idle", step.time = 0.5f, step.name = "Step", step.method = "OnStep";
  step.target = Ptr<GameObject>(listener->GetGameObject());
  Animator::EventBinding start;
  // No target or method: this event is only raised through AnimationEvent. At time 0 it is due on
  // the first step and again whenever the loop wraps.
  start.state = "Idle", start.time = 0, start.name = "Start";
  animator->Events() = {step, start};
  std::vector<std::string> raised;
  animator->AnimationEvent.Add([&](const std::string& name) { raised.push_back(name); });
  // Step is passed on the way to 0.6 s and again at 1.5 s, which is 0.5 s into the second loop.
  // Start fires in the first step and at the wrap between 0.9 and 1.2 s.
  for (int i = 0; i < 5; ++i) animator->Evaluate(0.3f);  // 0.3 ... 1.5 s of a 1 s loop
  EXPECT_EQ(listener->steps, 2);
  EXPECT_EQ(raised, (std::vector<std::string>{"Start", "Step", "Start", "Step"}));
}

TEST_F(AnimatorTest, UnknownNamesAreOneErrorEachAndChangeNothing) {
  // Run's clip gains a channel for a bone the hierarchy does not have, before any step has played
  // the clip.
  animator->States()[1].clip->AddChannel(
      {"Leg", AnimationClip::Path::Translation, AnimationClip::Interpolation::Step, {0}, {{1, 1, 1, 0}}});
  LogCapture log;
  // Repeating the same mistakes shows that each unknown name is reported once, not once per call:
  // three rounds must still leave one error for Speed and one for Jump.
  for (int i = 0; i < 3; ++i) {
    animator->SetInteger("Speed", 1);
    animator->SetTrigger("Jump");
    animator->Evaluate(0.1f);
  }
  animator->SetInteger("State", 1);
  for (int i = 0; i < 10; ++i) animator->Evaluate(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "Run");
  EXPECT_NEAR(ArmX(), 10, 1e-4f);  // the rest of the clip plays
  auto errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_TRUE(log.Contains(LogType::Error, "no integer parameter 'Speed'"));
  EXPECT_TRUE(log.Contains(LogType::Error, "no trigger 'Jump'"));
  EXPECT_TRUE(log.Contains(LogType::Error, "test: animation 'run' names bone 'Leg', which is not under 'Runner'"));
}

TEST(AnimationClipTest, SamplingInterpolatesLinearlyStepsAndFollowsCubicSplines) {
  AnimationClip::Channel c;
  c.times = {0, 1, 3};
  c.values = {{0, 0, 0, 0}, {2, 4, 0, 0}, {6, 0, 0, 0}};
  EXPECT_FLOAT_EQ(AnimationClip::Sample(c, 0.5f).x, 1);
  // Halfway between the keys at 1 and 3 s: (2 + 6) / 2 = 4. Uneven key spacing shows that the
  // fraction is taken within the segment.
  EXPECT_FLOAT_EQ(AnimationClip::Sample(c, 2).x, 4);
  EXPECT_FLOAT_EQ(AnimationClip::Sample(c, -1).x, 0);  // held before the first key
  EXPECT_FLOAT_EQ(AnimationClip::Sample(c, 9).x, 6);   // and after the last
  c.interpolation = AnimationClip::Interpolation::Step;
  // Step holds the earlier key right up to the next one, with no blending at 0.99 s.
  EXPECT_FLOAT_EQ(AnimationClip::Sample(c, 0.99f).x, 0);
  EXPECT_FLOAT_EQ(AnimationClip::Sample(c, 1.5f).y, 4);

  c.path = AnimationClip::Path::Rotation;
  c.interpolation = AnimationClip::Interpolation::Linear;
  Quaternion a = Quaternion::Identity(), b = Quaternion::Euler(0, 90, 0);
  c.times = {0, 1};
  c.values = {{a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}};
  Vector4 h = AnimationClip::Sample(c, 0.5f);
  EXPECT_NEAR(Quaternion::Angle({h.x, h.y, h.z, h.w}, Quaternion::Euler(0, 45, 0)), 0, 0.05f);

  // Cubic spline with flat tangents: eased, through the keys.
  AnimationClip::Channel s;
  s.interpolation = AnimationClip::Interpolation::CubicSpline;
  s.times = {0, 1};
  // Each key takes three entries: in-tangent, value, out-tangent. The key values are therefore
  // entries 1 and 4, here 0 and 1.
  s.values = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
  EXPECT_FLOAT_EQ(AnimationClip::Sample(s, 0.5f).x, 0.5f);
  // With flat tangents the curve is 3t^2 - 2t^3, which at 0.25 gives 0.1875 - 0.03125 = 0.15625; a
  // linear blend would give 0.25.
  EXPECT_NEAR(AnimationClip::Sample(s, 0.25f).x, 0.15625f, 1e-6f);
}

class AnimatorDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAnimComponents();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/dh_anim_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    Resources::SetRoot(root.string());
    TestModel().Write(root / "Resources" / "Models", "Test", TestModel::Form::Embedded);
  }
  void TearDown() override {
    Resources::SetRoot("");
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

TEST_F(AnimatorDataTest, SceneDataDeclaresStatesClipsTransitionsAndRigLayers) {
  World world;
  LogCapture log;
  // "#lean" is used before the child that declares that id, so references must be resolved across
  // the whole tree and not in reading order.
  Json tree = Json::parse(R"({
    "name": "Runner",
    "components": [{"type": "Animator", "defaultState": "Wave",
                    "states": [{"name": "Still"}, {"name": "Wave", "clip": "Models/Test#wave", "loop": false}],
                    "parameters": {"State": 0},
                    "transitions": [{"from": "Wave", "to": "Still", "parameter": "State", "condition": "Greater",
                                     "value": 0, "duration": 0}],
                    "rigLayers": ["#lean"]}],
    "children": [{"name": "Spine", "id": "spine",
                  "components": [{"type": "RigLayer", "id": "lean", "weight": 0,
                                  "bones": [{"bone": "#spine", "rotation": [90, 0, 0]}]}]}]
  })");
  GameObject* go = Resources::InstantiateJson(tree, "Runner.json", nullptr, &world);
  ASSERT_NE(go, nullptr);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty log.
  EXPECT_TRUE(log.OfType(LogType::Error).empty()) << log.Entries().front().message;
  auto* animator = go->GetComponent<Animator>();
  Transform* spine = go->GetTransform()->Find("Spine");
  animator->Evaluate(2);  // past the clip's one second: held at its end
  EXPECT_EQ(animator->CurrentStateName(), "Wave");
  // The file turns Spine 90 degrees about z; mirrored into engine space.
  EXPECT_NEAR(Quaternion::Angle(spine->LocalRotation(), Quaternion::Euler(0, 0, -90)), 0, 0.05f);

  // The layer was loaded with weight 0, which left the clip's pose untouched above. At weight 1
  // its rotation replaces whatever pose lies beneath.
  spine->GetGameObject()->GetComponent<RigLayer>()->SetWeight(1);
  // 2 satisfies "Greater" than 0 without being equal to any value in the data, and duration 0
  // completes the change within the next step.
  animator->SetInteger("State", 2);
  animator->Evaluate(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "Still");
  EXPECT_NEAR(Quaternion::Angle(spine->LocalRotation(), Quaternion::Euler(90, 0, 0)), 0, 0.05f);
}

TEST_F(AnimatorDataTest, AClipTheModelLacksIsOneErrorNamingTheModel) {
  World world;
  LogCapture log;
  Json tree = {{"name", "Runner"},
               {"components", {{{"type", "Animator"}, {"states", {{{"name", "A"}, {"clip", "Models/Test#jump"}}}}}}}};
  GameObject* go = Resources::InstantiateJson(tree, "Runner.json", nullptr, &world);
  // A missing clip does not fail the load: the object is still created and the problem is only
  // logged.
  ASSERT_NE(go, nullptr);
  auto errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("Models/Test.gltf: has no animation named 'jump' (it has: wave)"), std::string::npos)
      << errors[0].message;
}

}  // namespace
