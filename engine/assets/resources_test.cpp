/*
 * Checks how template files become live objects and how live objects are copied and written back.
 * One helper holds the expected values of Test/Everything, so a fresh instance, a tree rebuilt
 * from its own serialization and an instance that outlives its twin are measured by the same list.
 * The fixture's world receives the objects, and Errors() shows both that good data stays quiet and
 * that a fault is reported once. The assets root is shared static state, so the tests that change
 * it put the test data root back at their end.
 */
#include "engine/assets/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/assets/test_components.h"
#include "engine/platform/asset_root.h"

using namespace engine;
using namespace assets_test;

namespace {

// Compares axis by axis with a small tolerance, as Euler angles pass through float trigonometry
// and seldom come back bit for bit.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The values of Test/Everything, with references checked against the tree
// that `e` lives in.
void ExpectEverything(const Everything& e) {
  // Target and Anchor are looked up below e's own root, so a copy whose references still led into
  // the original tree would fail the pointer checks further down.
  GameObject* root = e.GetGameObject();
  GameObject* target = root->GetTransform()->Find("Target")->GetGameObject();
  GameObject* anchor = root->GetTransform()->Find("Anchor")->GetGameObject();
  EXPECT_TRUE(e.flag);
  EXPECT_EQ(e.count, -42);
  // Larger than a 32-bit int can hold (2147483647), so a read that went through int would show
  // here.
  EXPECT_EQ(e.big, 9000000000LL);
  EXPECT_FLOAT_EQ(e.speed, 8.5f);
  EXPECT_DOUBLE_EQ(e.precise, 0.125);
  EXPECT_EQ(e.label, "Level_A");
  EXPECT_EQ(e.mood, Mood::Sleepy);
  EXPECT_EQ(e.moodByNumber, Mood::Angry);
  EXPECT_EQ(e.v2, (Vector2{1.5f, -2}));
  EXPECT_EQ(e.v3, (Vector3{0, 1, 2}));
  // Measures the angle between the rotations, since q and -q are the same rotation with different
  // components.
  EXPECT_LT(Quaternion::Angle(e.rotation, Quaternion::Euler(0, 0, 90)), 0.01f);
  EXPECT_NEAR(e.hex.r, 1, 1e-6);
  // A channel is a byte divided by 255: 128 gives about 0.502, not 0.5, and 64 gives about 0.251.
  EXPECT_NEAR(e.hex.g, 128 / 255.0, 1e-6);
  EXPECT_NEAR(e.hex.b, 0, 1e-6);
  EXPECT_NEAR(e.hex.a, 64 / 255.0, 1e-6);
  EXPECT_EQ(e.rgba, Color(0.25f, 0.5f, 0.75f, 1));
  EXPECT_EQ(e.ints, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(e.names, (std::vector<std::string>{"A", "B"}));
  // A fatal assertion keeps the indexing below in range, but it leaves only this helper; the
  // calling test carries on after it.
  ASSERT_EQ(e.points.size(), 2u);
  EXPECT_EQ(e.points[1], Vector3::One());
  EXPECT_EQ(e.bits, (std::vector<bool>{true, false, true}));
  ASSERT_EQ(e.palette.size(), 2u);
  EXPECT_EQ(e.palette[0], Color::Black());
  EXPECT_EQ(e.palette[1], Color(1, 1, 1, 0.5f));
  EXPECT_EQ(e.item.model.Get(), target);
  EXPECT_EQ(e.item.price, 15);
  EXPECT_EQ(e.item.kind, Mood::Angry);
  ASSERT_EQ(e.items.size(), 2u);
  // An entry without a model still counts as an entry, with a null reference.
  EXPECT_EQ(e.items[0].model.Get(), nullptr);
  EXPECT_EQ(e.items[0].price, 1);
  EXPECT_EQ(e.items[1].model.Get(), anchor);
  EXPECT_EQ(e.items[1].kind, Mood::Sleepy);
  EXPECT_EQ(e.table, (std::map<std::string, int>{{"gold", 10}, {"diamond", 50}}));
  EXPECT_EQ(e.curves.at("speed"), (std::vector<float>{0, 0.5f, 1}));
  // at() throws for a missing key, so an empty list has to be kept as a key with no values, not
  // dropped.
  EXPECT_TRUE(e.curves.at("empty").empty());
  EXPECT_EQ(e.target.Get(), target);
  EXPECT_EQ(e.anchor.Get(), anchor->GetTransform());
  EXPECT_EQ(e.counter.Get(), target->GetComponent<Counter>());
  EXPECT_EQ(e.rawCounter, target->GetComponent<Counter>());
  EXPECT_EQ(e.self.Get(), &e);
  ASSERT_EQ(e.objects.size(), 3u);
  EXPECT_EQ(e.objects[0].Get(), target);
  // The null in the middle keeps its place; dropping it would shift root down to index 1.
  EXPECT_EQ(e.objects[1].Get(), nullptr);
  EXPECT_EQ(e.objects[2].Get(), root);
  ASSERT_NE(e.material, nullptr);
  EXPECT_EQ(e.material->name, "Sky");
  ASSERT_NE(e.prefab, nullptr);
  EXPECT_EQ(e.prefab->Path(), "Test/Inner");
  EXPECT_FLOAT_EQ(e.Radius(), 0);  // through the setter, which clamps
  EXPECT_EQ(e.onDone.PersistentCallCount(), 2u);
  EXPECT_EQ(e.onScore.PersistentCallCount(), 2u);
  EXPECT_EQ(root->Tag(), "Player");
  EXPECT_EQ(root->Layer(), 8);
  ExpectNear(root->GetTransform()->LocalPosition(), {1, 2, 3});
  ExpectNear(root->GetTransform()->LocalEulerAngles(), {0, 90, 0});
  ExpectNear(root->GetTransform()->LocalScale(), {2, 2, 2});
  EXPECT_FALSE(anchor->ActiveSelf());
  EXPECT_EQ(target->GetComponent<Counter>()->Step(), 2);
}

// Gives null when the template can't be built or its root has no Everything, so callers assert on
// the result before using it.
Everything* LoadEverything(Transform* parent = nullptr) {
  GameObject* go = Resources::Instantiate(Resources::Load("Test/Everything"), parent);
  return go ? go->GetComponent<Everything>() : nullptr;
}

}  // namespace

TEST_F(AssetsTest, LoadsEveryFieldTypeWithoutErrors) {
  Everything* e = LoadEverything();
  ASSERT_NE(e, nullptr);
  ExpectEverything(*e);
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(AssetsTest, SerializedTreeBuildsTheSameValues) {
  Everything* original = LoadEverything();
  ASSERT_NE(original, nullptr);
  Json written = Resources::Serialize(original->GetGameObject());
  // The original is still alive in the same world here, so wrongly shared references would have
  // somewhere to point and would be caught. The file name only labels messages.
  GameObject* rebuilt = Resources::InstantiateJson(written, "written.json");
  ASSERT_NE(rebuilt, nullptr);
  ASSERT_NE(rebuilt->GetComponent<Everything>(), nullptr);
  ExpectEverything(*rebuilt->GetComponent<Everything>());
  // Asset references are written back as the paths they came from.
  EXPECT_EQ(written["components"][0]["_material"], "Materials/Sky");
  // Index 0 is the Everything component, because the writer leaves a plain Transform out of the
  // component list.
  EXPECT_EQ(written["components"][0]["_prefab"], "Test/Inner");
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(AssetsTest, CopyOfALiveObjectRemapsInnerReferencesAndKeepsOuterOnes) {
  Everything* original = LoadEverything();
  ASSERT_NE(original, nullptr);
  GameObject* outside = world.CreateGameObject("Outside");
  auto* outsideCounter = outside->AddComponent<Counter>();
  // Redirects a reference that led inside the tree to an object outside it, so the copy has to
  // keep this one and remap the others.
  original->counter = outsideCounter;
  auto madeInCode = std::make_shared<TestMaterial>();
  // This material came from no file and so has no path; the copy can get it only as the same
  // pointer.
  original->material = madeInCode;
  original->label = "changed at run time";
  original->onDone.AddPersistentCall(outsideCounter, "Hit");

  // The component overload copies the whole object with its children, then picks the component of
  // the same rank in the copy.
  Everything* copy = Resources::Instantiate(original);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, original);
  EXPECT_EQ(copy->label, "changed at run time");
  EXPECT_EQ(copy->counter.Get(), outsideCounter);
  EXPECT_EQ(copy->material, madeInCode);
  GameObject* copyTarget = copy->GetGameObject()->GetTransform()->Find("Target")->GetGameObject();
  EXPECT_NE(copyTarget, original->target.Get());
  EXPECT_EQ(copy->target.Get(), copyTarget);
  EXPECT_EQ(copy->self.Get(), copy);
  EXPECT_EQ(copy->rawCounter, copyTarget->GetComponent<Counter>());
  // The copy's wired calls reach the copy's counter, and the outside one.
  copy->onDone.Invoke();
  // The counts tell the targets apart: 2 on the copy's own counter, 0 on the original's, and 1 on
  // the outside one from the call added before copying.
  EXPECT_EQ(copyTarget->GetComponent<Counter>()->Hits(), 2);
  EXPECT_EQ(original->rawCounter->Hits(), 0);
  EXPECT_EQ(outsideCounter->Hits(), 1);
  EXPECT_LT(Quaternion::Angle(copy->GetTransform()->LocalRotation(), original->GetTransform()->LocalRotation()),
            1e-3f);
  // Ids are numbered afresh in tree order for each call, so equal trees give equal text. The hit
  // counts already differ (2 against 0), so this holds only while they stay out of the registered
  // fields.
  EXPECT_EQ(Resources::Serialize(copy->GetGameObject()).dump(), Resources::Serialize(original->GetGameObject()).dump());
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(AssetsTest, InstantiatingTwiceGivesIndependentObjectsFromOneCachedTemplate) {
  TemplatePtr first = Resources::Load("Test/Everything");
  EXPECT_EQ(Resources::Load("Test/Everything"), first);
  Everything* a = LoadEverything();
  Everything* b = LoadEverything();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->GetGameObject(), b->GetGameObject());
  EXPECT_NE(a->rawCounter, b->rawCounter);
  EXPECT_EQ(a->material, b->material);  // assets are shared
  // Two builds need the material twice, yet its loader ran once: the second build took the cached
  // asset.
  EXPECT_EQ(TestMaterial::loads, 1);
  // Changes a list and fires an event on one instance; the other must still have its 3 ints and no
  // hits.
  a->ints.push_back(9);
  a->onDone.Invoke();
  EXPECT_EQ(b->ints.size(), 3u);
  EXPECT_EQ(a->rawCounter->Hits(), 2);
  EXPECT_EQ(b->rawCounter->Hits(), 0);
  Object::DestroyImmediate(a->GetGameObject());
  // With the first instance gone, the full check on the second shows that none of its references
  // or shared assets depended on its twin.
  ExpectEverything(*b);
}

TEST_F(AssetsTest, WiredEventsCallBoundMethodsThenListeners) {
  Everything* e = LoadEverything();
  ASSERT_NE(e, nullptr);
  Counter* counter = e->rawCounter;
  std::vector<std::string> order;
  // The listener holds a Ptr, which tests false once its target is destroyed; a raw pointer would
  // dangle in the second Invoke below. Printing the score from inside it shows the order: it
  // already reads 7, so the bound calls ran first.
  e->onScore.AddListener([&order, alive = Ptr<Counter>(counter)](int points) {
    order.push_back("listener " + std::to_string(points) + " after " +
                    (alive ? std::to_string(alive->Score()) : std::string("gone")));
  });
  e->onScore.Invoke(7);
  EXPECT_EQ(counter->Score(), 7);
  EXPECT_EQ(counter->Hits(), 2);  // a method of no parameters bound to an event with one
  EXPECT_EQ(order, (std::vector<std::string>{"listener 7 after 7"}));
  e->onDone.Invoke();
  EXPECT_EQ(counter->Label(), "done");  // the constant argument, on the object's Counter

  // A call whose target has been destroyed is skipped.
  Object::DestroyImmediate(counter->GetGameObject());
  e->onScore.Invoke(1);
  e->onDone.Invoke();
  // The second Invoke adds just the listener's line, with "gone" in place of a score.
  EXPECT_EQ(order, (std::vector<std::string>{"listener 7 after 7", "listener 1 after gone"}));
}

TEST_F(AssetsTest, ReferencesAreSetBeforeAnyAwake) {
  GameObject* go = Resources::Instantiate(Resources::Load("Test/Inner"));
  ASSERT_NE(go, nullptr);
  // The counter notes during its own Awake whether its peer was set, so a reference filled in
  // later would leave this false.
  EXPECT_TRUE(go->GetComponent<Counter>()->sawPeerAtAwake);
}

TEST_F(AssetsTest, NestedTemplatesKeepTheirOwnIdsAndTakeOverrides) {
  GameObject* outer = Resources::Instantiate(Resources::Load("Test/Outer"));
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->GetTransform()->ChildCount(), 2);
  GameObject* renamed = outer->GetTransform()->GetChild(0)->GetGameObject();
  GameObject* plain = outer->GetTransform()->GetChild(1)->GetGameObject();
  EXPECT_EQ(renamed->Name(), "Renamed");
  EXPECT_EQ(plain->Name(), "Inner");
  // The outer file's position replaces the template's on the first child, while the second keeps
  // the template's own (0, 1, 0).
  ExpectNear(renamed->GetTransform()->LocalPosition(), {7, 0, 0});
  ExpectNear(plain->GetTransform()->LocalPosition(), {0, 1, 0});
  EXPECT_EQ(renamed->GetComponent<Counter>()->Step(), 5);
  // The outer "#nested" is the nested root; the inner "#other" stays inside each copy.
  EXPECT_TRUE(outer->GetComponent<Counter>()->sawPeerAtAwake);
  EXPECT_TRUE(renamed->GetComponent<Counter>()->sawPeerAtAwake);
  EXPECT_TRUE(plain->GetComponent<Counter>()->sawPeerAtAwake);
  // The same ids occur inside both copies; an id table shared between them would report duplicates
  // here.
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(AssetsTest, TemplateIncludingItselfIsOneErrorAndTheRestLoads) {
  GameObject* go = Resources::Instantiate(Resources::Load("Test/Self"));
  ASSERT_NE(go, nullptr);
  // The inner mention is refused before anything is created for it, so the root stands without a
  // child.
  EXPECT_EQ(go->GetTransform()->ChildCount(), 0);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Test/Self.json: /children/0/template: template 'Test/Self' includes itself");
}

TEST_F(AssetsTest, TypedLoadGivesTheRootComponent) {
  // The type given here isn't checked by Load. RootComponent looks for it when the template is
  // instantiated.
  auto level = Resources::Load<LoudCounter>("Test/Level");
  LoudCounter* live = Resources::Instantiate(level);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->Step(), 3);  // a field the base class registered
  EXPECT_FLOAT_EQ(live->volume, 0.5f);
  EXPECT_TRUE(live->sawPeerAtAwake);
  std::string why;
  DataEvent<> wired;
  EXPECT_TRUE(wired.AddPersistentCall(live, "Hit", &why)) << why;  // a method the base class registered
  EXPECT_TRUE(wired.AddPersistentCall(live->GetGameObject(), "Ping", &why)) << why;  // a const method
  // A refused call adds nothing to the event, so the Invoke below runs just the two accepted ones.
  EXPECT_FALSE(wired.AddPersistentCall(live, "Nope", &why));
  EXPECT_EQ(why, "no bindable method 'Nope' on the target");
  wired.Invoke();
  // A single Hit was wired, yet the count is 3, in line with the Step of 3 read from the template.
  EXPECT_EQ(live->Hits(), 3);
  EXPECT_EQ(live->Pings(), 1);

  // The transform subclass replaced the plain one and kept its values.
  auto* box = dynamic_cast<BoxTransform*>(live->GetTransform()->Find("Box"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->size, (Vector2{3, 4}));
  ExpectNear(box->LocalPosition(), {4, 0, 0});

  // And so does a copy of it.
  auto* boxCopy = dynamic_cast<BoxTransform*>(Resources::Instantiate(box->GetGameObject())->GetTransform());
  ASSERT_NE(boxCopy, nullptr);
  EXPECT_EQ(boxCopy->size, (Vector2{3, 4}));
  ExpectNear(boxCopy->LocalPosition(), {4, 0, 0});

  // A root without the asked-for component: one error, nothing left behind.
  std::size_t before = world.ObjectCount();
  EXPECT_EQ(Resources::Instantiate(Resources::Load<Everything>("Test/Level")), nullptr);
  // RootComponent can look only after the whole tree has been built, so an unchanged count shows
  // that the tree was taken down again.
  EXPECT_EQ(world.ObjectCount(), before);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Test/Level.json: the root object 'Level' has no Everything");
}

TEST_F(AssetsTest, MissingMalformedAndUnsafePathsLoadNothing) {
  struct Case {
    std::string path;
    std::string error;
  };
  // Test/./Inner would lead to a file that exists, so its refusal shows that the text of the path
  // is judged, not just where it ends up.
  const Case cases[] = {
      {"Test/Malformed", "Test/Malformed.json: malformed JSON: "},
      {"Test/Nowhere", "Test/Nowhere.json: not found"},
      {"../Resources/Test/Inner", "Resources: invalid resource path '../Resources/Test/Inner'"},
      {"/etc/passwd", "Resources: invalid resource path '/etc/passwd'"},
      {"Test/./Inner", "Resources: invalid resource path 'Test/./Inner'"},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty log, so the count of one belongs to that path alone.
    log.Clear();
    EXPECT_EQ(Resources::Load(c.path), nullptr) << c.path;
    ASSERT_EQ(Errors().size(), 1u) << c.path;
    // rfind with position 0 is a prefix test; the parser's own wording after "malformed JSON: " is
    // left open.
    EXPECT_EQ(Errors()[0].rfind(c.error, 0), 0u) << Errors()[0];
  }
  EXPECT_EQ(Resources::Instantiate(TemplatePtr()), nullptr);
}

TEST_F(AssetsTest, MalformedMessageNamesLineAndColumn) {
  EXPECT_EQ(Resources::Load("Test/Malformed"), nullptr);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("line 2"), std::string::npos) << Errors()[0];
}

TEST_F(AssetsTest, RootComesFromTheEnvironmentWhenSet) {
  Resources::SetRoot("");
  const char* env = std::getenv("DH_ASSETS");
  // An empty variable counts as unset, so then the root only has to be found somewhere.
  if (env && *env) EXPECT_EQ(Resources::Root(), env);
  else EXPECT_FALSE(Resources::Root().empty());
  // The root outlives this test, so later ones would read from the wrong folder without this.
  Resources::SetRoot(DH_ASSETS_TESTDATA);
  EXPECT_EQ(Resources::FilePath("Levels/Level_A"), std::string(DH_ASSETS_TESTDATA) + "/Resources/Levels/Level_A.json");
}

TEST_F(AssetsTest, TheResourcesRootIsTheOneAssetFolderTheSettingsAndSoundsUseToo) {
  // One rule: with and without DH_ASSETS, the templates, fonts and scenes are
  // read from the folder the settings and the sounds are.
  const char* env = std::getenv("DH_ASSETS");
  // Copies the text, because setenv and unsetenv may invalidate the pointer that getenv returned.
  const std::string saved = env ? env : "";
  // The empty entry stands for the variable being absent and takes the unsetenv branch.
  for (const char* value : {"", DH_ASSETS_TESTDATA}) {
    SCOPED_TRACE(value);
    if (*value)
      ::setenv("DH_ASSETS", value, 1);
    else
      ::unsetenv("DH_ASSETS");
    // Drops the root in use, so the lookup runs again under the changed environment.
    Resources::SetRoot("");
    EXPECT_EQ(Resources::Root(), AssetRoot::Path());
  }
  // Tests only whether the variable existed; its old text comes from the saved copy.
  if (env)
    ::setenv("DH_ASSETS", saved.c_str(), 1);
  else
    ::unsetenv("DH_ASSETS");
  Resources::SetRoot(DH_ASSETS_TESTDATA);
}
