/*
 * Feeds small JSON trees to Resources::InstantiateJson and checks that a bad value costs one
 * logged error, naming the source and the JSON path, while the rest of the tree still loads. The
 * table-driven tests put one faulty fragment at a time into a tree, clear the fixture's log, build
 * the tree, and compare what Errors() then returns. Other tests cover the component registry,
 * copying live objects with Resources::Instantiate, nested templates, and the limits on number
 * size and nesting depth. Expected messages are mostly matched in full, so changing the wording or
 * path format of an error means changing the tables here too.
 */
#include "engine/assets/type_info.h"

#include <gtest/gtest.h>

#include "engine/assets/test_components.h"

using namespace engine;
using namespace assets_test;

namespace {

// A second class whose short name collides with the registered Counter.
namespace other {
// Sits in a namespace of its own so that plain Counter in the tests keeps meaning the registered
// class; declared directly in the unnamed namespace, it would make that name ambiguous.
class Counter : public Behaviour {};
}  // namespace other

// Never passed to Register here, so looking it up by type gives null, and copying an object that
// has one drops it with a warning.
class Unregistered : public Behaviour {};

// The pure virtual method means no instance can be constructed, which lets a test tell being
// registered apart from being creatable.
class AbstractPart : public Behaviour {
 public:
  virtual void Use() = 0;
};

// One row of a test table. What the fields member holds depends on the test: members of the
// Everything component, keys of the root object (each fragment ending in a comma), or a whole
// document. The error is the full message, except in the nested template test, where it is only
// the beginning.
struct BadCase {
  const char* what;
  const char* fields;  // extra fields of the root's Everything component
  const char* error;   // the one error expected
};

// Root "R" (#r) with Everything (#e) and a field that must still load;
// children: "C" (#c) with a Counter (#cc), "Plain" (#plain) with nothing.
Json CaseTree(const std::string& fields, const std::string& rootExtra = "") {
  // The tree is put together as text, so the commas matter: rootExtra must end with its own comma,
  // while fields must not start or end with one, because a separator is added when it isn't empty.
  // Passing "_speed": "fast" as fields gives a component ending in "_label": "still loaded",
  // "_speed": "fast".
  std::string text = R"({"name": "R", "id": "r", )" + rootExtra +
                     R"("components": [{"type": "Everything", "id": "e", "_label": "still loaded")" +
                     (fields.empty() ? "" : ", " + fields) +
                     R"(}], "children": [{"name": "C", "id": "c", "components": [{"type": "Counter", "id": "cc"}]},
                         {"name": "Plain", "id": "plain"}]})";
  return Json::parse(text);
}

}  // namespace

TEST_F(AssetsTest, EachBadFieldIsOneErrorWithFileAndPlaceAndTheRestLoads) {
  // Everything is the root's first component, so each path starts with /components/0. List
  // positions count from zero: in [1, "x", 3] the bad element is /_ints/1. A vector is instead
  // reported as a whole, with no index. 2147483648.0 is 2^31, one more than a 32-bit int can hold,
  // and 1e300 fits a double but not a float, whose largest value is about 3.4e38.
  // DH_ASSETS_TESTDATA stands outside the raw strings so that the compiler joins it to them as a
  // literal.
  const BadCase cases[] = {
      {"wrong type", R"("_speed": "fast")", "T.json: /components/0/_speed: expected a number"},
      {"unknown field", R"("_sped": 3)", "T.json: /components/0/_sped: unknown field of Everything"},
      {"missing id", R"("_target": "#ghost")", "T.json: /components/0/_target: no object or component with id '#ghost'"},
      {"not a reference", R"("_target": "ghost")", "T.json: /components/0/_target: expected a reference \"#id\", got \"ghost\""},
      {"object without the component", R"("_counter": "#plain")", "T.json: /components/0/_counter: '#plain' has no Counter"},
      {"component of another type", R"("_counter": "#e")", "T.json: /components/0/_counter: '#e' is not a Counter"},
      {"fraction for an int", R"("_count": 1.5)", "T.json: /components/0/_count: expected an integer"},
      {"int out of range", R"("_count": 30000000000)", "T.json: /components/0/_count: number out of range"},
      {"huge float for an int", R"("_count": 1e300)", "T.json: /components/0/_count: number out of range"},
      {"huge negative float for an int", R"("_count": -1e300)", "T.json: /components/0/_count: number out of range"},
      {"float just past int", R"("_count": 2147483648.0)", "T.json: /components/0/_count: number out of range"},
      {"huge float for a list int", R"("_ints": [1e19])", "T.json: /components/0/_ints/0: number out of range"},
      {"huge number for a float", R"("_speed": 1e300)", "T.json: /components/0/_speed: number out of range"},
      {"bool as number", R"("_flag": 1)", "T.json: /components/0/_flag: expected true or false"},
      {"unknown enum name", R"("_mood": "Happy")", "T.json: /components/0/_mood: unknown name 'Happy'"},
      {"bad colour", R"("_hex": "#GG0000")", "T.json: /components/0/_hex: expected a colour \"#RRGGBB[AA]\""},
      {"short vector", R"("_v3": [1, 2])", "T.json: /components/0/_v3: expected a list of 3 numbers"},
      {"bad list element", R"("_ints": [1, "x", 3])", "T.json: /components/0/_ints/1: expected an integer"},
      {"bad record field", R"("_items": [{}, {"Price": "x"}])", "T.json: /components/0/_items/1/Price: expected an integer"},
      {"unknown record field", R"("_item": {"Cost": 1})", "T.json: /components/0/_item/Cost: unknown field of this record"},
      {"bad map value", R"("_table": {"gold": "x"})", "T.json: /components/0/_table/gold: expected an integer"},
      {"missing asset", R"("_material": "Materials/Nope")", "T.json: /components/0/_material: asset 'Materials/Nope' could not be loaded: Materials/Nope.json: not found (" DH_ASSETS_TESTDATA "/Resources/Materials/Nope.json)"},
      {"unsafe asset path", R"("_material": "../../etc/passwd")", "T.json: /components/0/_material: asset '../../etc/passwd' could not be loaded"},
      {"missing template", R"("_prefab": "Test/Nope")", "T.json: /components/0/_prefab: asset 'Test/Nope' could not be loaded: Test/Nope.json: not found (" DH_ASSETS_TESTDATA "/Resources/Test/Nope.json)"},
      {"malformed template", R"("_prefab": "Test/Malformed")", "T.json: /components/0/_prefab: asset 'Test/Malformed' could not be loaded: Test/Malformed.json: malformed JSON: parse error at line 2, column 22: syntax error while parsing object key - unexpected '}'; expected string literal"},
      {"unknown method", R"("onDone": [{"target": "#cc", "method": "Nope"}])", "T.json: /components/0/onDone/0/method: no bindable method 'Nope' on the target"},
      {"method of other arguments", R"("onScore": [{"target": "#cc", "method": "SetLabel"}])", "T.json: /components/0/onScore/0/method: method 'SetLabel' takes other arguments than the event"},
      {"constant of the wrong type", R"("onDone": [{"target": "#cc", "method": "AddScore", "arg": "x"}])", "T.json: /components/0/onDone/0/arg: expected an integer"},
      {"call to a missing id", R"("onDone": [{"target": "#ghost", "method": "Hit"}])", "T.json: /components/0/onDone/0/target: no object or component with id '#ghost'"},
      {"enabled not a bool", R"("enabled": "no")", "T.json: /components/0/enabled: expected true or false"},
  };
  for (const auto& c : cases) {
    // Without this, errors from earlier cases would still be counted and the check for exactly one
    // would fail from the second case on.
    log.Clear();
    GameObject* root = Resources::InstantiateJson(CaseTree(c.fields), "T.json");
    ASSERT_NE(root, nullptr) << c.what;
    auto errors = Errors();
    // Must stop the test on a mismatch, since the next line indexes the first error.
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_EQ(errors[0], c.error) << c.what;
    auto* e = root->GetComponent<Everything>();
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_EQ(e->label, "still loaded") << c.what;
    EXPECT_EQ(e->count, 0) << c.what;  // a rejected value leaves the default
    // Also holds for the cases with a bad list element: [1, "x", 3] leaves the list empty rather
    // than keeping 1 and 3.
    EXPECT_TRUE(e->ints.empty()) << c.what;
    // A call with a bad target, method or argument is left out of the event entirely, not added
    // half bound.
    EXPECT_EQ(e->onDone.PersistentCallCount(), 0u) << c.what;
    EXPECT_NE(root->GetTransform()->Find("C"), nullptr) << c.what;
    Object::DestroyImmediate(root);
  }
}

TEST_F(AssetsTest, EachBadObjectIsOneErrorAndTheRestLoads) {
  // These fragments go into the root object itself, so the paths start at the root and each
  // fragment ends with the comma CaseTree needs.
  const BadCase cases[] = {
      {"layer out of range", R"("layer": 40, )", "T.json: /layer: expected a layer from 0 to 31"},
      {"unknown object key", R"("colour": "red", )", "T.json: /colour: unknown key"},
      {"bad transform", R"("transform": {"position": [1, 2, "3"]}, )", "T.json: /transform/position: expected a list of 3 numbers"},
      {"unknown transform key", R"("transform": {"skew": 1}, )", "T.json: /transform/skew: unknown key"},
  };
  for (const auto& c : cases) {
    log.Clear();
    GameObject* root = Resources::InstantiateJson(CaseTree("", c.fields), "T.json");
    ASSERT_NE(root, nullptr) << c.what;
    ASSERT_EQ(Errors().size(), 1u) << c.what;
    EXPECT_EQ(Errors()[0], c.error) << c.what;
    EXPECT_EQ(root->GetComponent<Everything>()->label, "still loaded") << c.what;
    Object::DestroyImmediate(root);
  }

  log.Clear();
  // The root takes the id 'a' first, so the clash is reported on the child that repeats it, and
  // the sibling after that child must still be built.
  Json dup = Json::parse(R"({"id": "a", "children": [{"id": "a"}, {"name": "Kept", "id": "b"}]})");
  GameObject* root = Resources::InstantiateJson(dup, "T.json");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "T.json: /children/0/id: duplicate id 'a'");
  EXPECT_NE(root->GetTransform()->Find("Kept"), nullptr);
}

TEST_F(AssetsTest, UnknownComponentTypeIsOneErrorEvenWhenReferenced) {
  // The id 'gone' does appear in the tree, but on a component that can't be created. The reference
  // to it must end up null without a second error, unlike '#ghost' in the field table, which
  // appears nowhere and is itself the error. '#c' names a child of the object that refers to it.
  Json tree = CaseTree(R"("_target": "#c", "_counter": "#gone")");
  // Replaces the components of "Plain", the second child. The unknown type comes first so that the
  // Counter after it shows that loading went on within the same list.
  tree["children"][1]["components"] = Json::parse(R"([{"type": "Nope", "id": "gone"}, {"type": "Counter", "_step": 4}])");
  GameObject* root = Resources::InstantiateJson(tree, "T.json");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "T.json: /children/1/components/0: unknown component type 'Nope'");
  auto* e = root->GetComponent<Everything>();
  EXPECT_EQ(e->counter.Get(), nullptr);
  EXPECT_NE(e->target.Get(), nullptr);
  EXPECT_EQ(root->GetTransform()->Find("Plain")->GetGameObject()->GetComponent<Counter>()->Step(), 4);
}

TEST_F(AssetsTest, ErrorPathFollowsTheTreeDownToTheField) {
  // Two empty objects come first so that the failing one has index 2, which shows that the path
  // carries the real position.
  Json tree = Json::parse(R"({"children": [{}, {}, {"components": [{"type": "Everything", "_speed": true}]}]})");
  Resources::InstantiateJson(tree, "Levels/Level_A.json");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Levels/Level_A.json: /children/2/components/0/_speed: expected a number");
}

TEST_F(AssetsTest, RegistrationIsIdempotentAndNamesCollideLoudly) {
  const TypeDescriptor* counter = ComponentRegistry::Find("Counter");
  ASSERT_NE(counter, nullptr);  // registered statically by DH_REGISTER_COMPONENT
  EXPECT_EQ(counter->type, std::type_index(typeid(Counter)));
  ComponentRegistry::Register<Counter>();
  // Registering the same class again keeps the same descriptor, so pointers obtained earlier stay
  // valid, and nothing is logged.
  EXPECT_EQ(ComponentRegistry::Find("Counter"), counter);
  EXPECT_TRUE(Errors().empty());

  ComponentRegistry::Register<other::Counter>();
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("'Counter' is registered by two classes"), std::string::npos);
  // The first class keeps the name; the later one is reported and doesn't replace it.
  EXPECT_EQ(ComponentRegistry::Find("Counter"), counter);

  EXPECT_EQ(ComponentRegistry::TypeNameOf<Everything>(), "Everything");
  EXPECT_EQ(ComponentRegistry::Find(typeid(Unregistered)), nullptr);
  ASSERT_NE(counter->FindMethod("AddScore"), nullptr);
  EXPECT_EQ(counter->FindMethod("AddScore")->arity, 1u);
  EXPECT_EQ(counter->FindField("_hits"), nullptr);  // only what Reflect names is configurable

  // An abstract base may be registered, and data cannot create it.
  log.Clear();
  ComponentRegistry::Register<AbstractPart>();
  // The Counter beside it is valid, so the single error can only come from the abstract type at
  // index 0.
  Resources::InstantiateJson(Json::parse(R"({"components": [{"type": "AbstractPart"}, {"type": "Counter"}]})"), "T.json");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "T.json: /components/0: component type 'AbstractPart' cannot be created from data");
}

TEST_F(AssetsTest, UnregisteredComponentsAreNotCopiedAndSaySo) {
  GameObject* go = world.CreateGameObject("Mixed");
  go->AddComponent<Unregistered>();
  go->AddComponent<Counter>();
  // Copies a live object rather than JSON. The unregistered component is skipped and the
  // registered one beside it is still copied.
  GameObject* copy = Resources::Instantiate(go);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetComponent<Unregistered>(), nullptr);
  EXPECT_NE(copy->GetComponent<Counter>(), nullptr);
  auto warnings = log.OfType(LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].message.find("Unregistered is not a registered component type"), std::string::npos);
}

TEST_F(AssetsTest, DisabledBehaviourStaysDisabledAndInactiveObjectsDoNotWake) {
  Json tree = Json::parse(R"({"components": [{"type": "Counter", "enabled": false}],
      "children": [{"name": "Off", "active": false, "components": [{"type": "Counter"}]}]})");
  GameObject* root = Resources::InstantiateJson(tree, "T.json");
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->GetComponent<Counter>()->Enabled());
  GameObject* off = root->GetTransform()->Find("Off")->GetGameObject();
  EXPECT_FALSE(off->ActiveSelf());
  // The flag still being false is the sign used here that the component under an inactive object
  // hasn't woken.
  EXPECT_FALSE(off->GetComponent<Counter>()->sawPeerAtAwake);
  // Both states must survive a copy as well as a load: the disabled component on the root and the
  // inactive child.
  GameObject* copy = Resources::Instantiate(root);
  EXPECT_FALSE(copy->GetComponent<Counter>()->Enabled());
  EXPECT_FALSE(copy->GetTransform()->Find("Off")->GetGameObject()->ActiveSelf());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(AssetsTest, BadNestedTemplateIsOneErrorAtItsPlace) {
  // Each row is a whole document. In the last one the components list is empty, yet the key alone
  // is an error, because a nested template accepts only the keys listed in the message.
  const BadCase cases[] = {
      {"missing", R"({"children": [{"name": "Kept"}, {"template": "Test/Nope"}]})",
       "T.json: /children/1/template: template 'Test/Nope' could not be loaded: Test/Nope.json: not found"},
      {"malformed", R"({"children": [{"name": "Kept"}, {"template": "Test/Malformed"}]})",
       "T.json: /children/1/template: template 'Test/Malformed' could not be loaded: Test/Malformed.json: malformed JSON"},
      {"override of a field", R"({"children": [{"name": "Kept"}, {"template": "Test/Inner", "components": []}]})",
       "T.json: /children/1/components: unknown key (a nested template takes name, id, tag, layer, active and transform)"},
  };
  for (const auto& c : cases) {
    log.Clear();
    GameObject* root = Resources::InstantiateJson(Json::parse(c.fields), "T.json");
    ASSERT_NE(root, nullptr) << c.what;
    ASSERT_EQ(Errors().size(), 1u) << c.what;
    // A starts-with test: searching backwards from position 0 can match only at index 0. The
    // messages for templates that fail to load go on after the part given in the table.
    EXPECT_EQ(Errors()[0].rfind(c.error, 0), 0u) << Errors()[0];
    EXPECT_NE(root->GetTransform()->Find("Kept"), nullptr) << c.what;
  }
}

TEST_F(AssetsTest, NumbersAFloatCannotHoldAndDeepNestingAreOneErrorEach) {
  // Converting such a number is undefined; building such a tree took the stack.
  const BadCase cases[] = {
      {"huge position", R"("transform": {"position": [1e308, 0, 0]}, )", "T.json: /transform/position: number out of range"},
      {"huge negative scale", R"("transform": {"scale": [1, -1e300, 1]}, )", "T.json: /transform/scale: number out of range"},
  };
  for (const auto& c : cases) {
    log.Clear();
    GameObject* root = Resources::InstantiateJson(CaseTree("", c.fields), "T.json");
    ASSERT_NE(root, nullptr) << c.what;
    ASSERT_EQ(Errors().size(), 1u) << c.what;
    EXPECT_EQ(Errors()[0], c.error) << c.what;
    // A rejected position stays at its default instead of keeping the components that were in
    // range.
    EXPECT_EQ(root->GetTransform()->Position(), Vector3::Zero()) << c.what;
    Object::DestroyImmediate(root);
  }
  log.Clear();
  // 1e39 is just beyond the float range, and the error names the whole vector, not its third
  // element.
  GameObject* root = Resources::InstantiateJson(CaseTree(R"("_v3": [0, 0, 1e39])"), "T.json");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "T.json: /components/0/_v3: number out of range");
  Object::DestroyImmediate(root);

  // "children" 20,000 deep: the first 256 levels are built, then one error.
  Json node = {{"name", "Leaf"}};
  // Builds from the inside out: each pass wraps the tree so far as the only child of a new object,
  // ending with 20,000 levels around the leaf. Moving the node avoids copying the whole tree on
  // every pass.
  for (int i = 0; i < 20000; ++i) node = Json{{"name", "Level"}, {"children", Json::array({std::move(node)})}};
  log.Clear();
  // The world may already hold other objects, so only the difference is compared.
  const std::size_t before = world.ObjectCount();
  root = Resources::InstantiateJson(node, "Deep.json");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("Deep.json: "), std::string::npos) << Errors()[0];
  EXPECT_NE(Errors()[0].find("objects nested deeper than 256 levels"), std::string::npos) << Errors()[0];
  // The chain has one object per level and the root counts as the first, so 256 levels are exactly
  // 256 objects.
  EXPECT_EQ(world.ObjectCount() - before, 256u);
  Object::DestroyImmediate(root);
}
