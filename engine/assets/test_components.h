/*
 * Supplies the components, records and fixture that exercise the asset layer's reading, writing
 * and method binding. Everything holds one member per kind of value the codecs handle, Counter
 * offers methods to bind and a peer to refer to, and BoxTransform covers transforms created from
 * data. The fixture registers the types and points Resources at the test data before each test,
 * then restores the global settings afterwards.
 */
#pragma once
// Components and assets that the asset layer's tests build from data.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/data_event.h"
#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"
#include "engine/core/world.h"

namespace assets_test {

using namespace engine;

enum class Mood { Calm = 0, Angry = 1, Sleepy = 2 };

// An asset of another layer's kind, loaded from Resources/<path>.json.
struct TestMaterial {
  std::string name;
  Color color;
  // Static, so it would carry over between tests; SetUp sets it back to 0.
  static int loads;
};

class Counter;

struct Item {
  Ptr<GameObject> model;
  int price = 0;
  Mood kind = Mood::Calm;
  static void Reflect(TypeInfo<Item>& t) {
    t.Field("Model", &Item::model).Field("Price", &Item::price).Field("Kind", &Item::kind);
  }
};

// Registered with private fields, a private Reflect and bindable methods.
class Counter : public Behaviour {
  DH_REFLECTABLE();

 public:
  int Hits() const { return _hits; }
  int Score() const { return _score; }
  const std::string& Label() const { return _label; }
  int Step() const { return _step; }
  void Hit() { _hits += _step; }
  void AddScore(int points) { _score += points; }
  void SetLabel(std::string label) { _label = std::move(label); }
  void Ping() const { ++_pings; }
  int Pings() const { return _pings; }
  void Awake() override;

  bool sawPeerAtAwake = false;

 private:
  static void Reflect(TypeInfo<Counter>& t) {
    t.Field("_step", &Counter::_step).Field("_peer", &Counter::_peer);
    // Hit takes no argument. AddScore and SetLabel take one, so they also get a bindConstant,
    // which lets data fix the argument, such as 5 points per call.
    t.Method("Hit", &Counter::Hit).Method("AddScore", &Counter::AddScore).Method("SetLabel", &Counter::SetLabel);
    t.Method("Ping", &Counter::Ping);
  }
  int _step = 1;
  int _hits = 0;
  int _score = 0;
  std::string _label;
  Ptr<Counter> _peer;
  mutable int _pings = 0;
};

// Inherits Counter's registration.
class LoudCounter : public Counter {
 public:
  float volume = 0;
  // Base comes first because a later Field or Method of the same name replaces the earlier entry,
  // so the derived class wins.
  static void Reflect(TypeInfo<LoudCounter>& t) { t.Base<Counter>().Field("_volume", &LoudCounter::volume); }
};

class Everything : public Behaviour {
 public:
  bool flag = false;
  int count = 0;
  std::int64_t big = 0;
  float speed = 0;
  double precise = 0;
  std::string label;
  Mood mood = Mood::Calm;
  // Same codec as mood: the number 2 reads as Sleepy, and is written back as "Sleepy" once the
  // names are registered.
  Mood moodByNumber = Mood::Calm;
  Vector2 v2;
  Vector3 v3;
  Quaternion rotation;
  Color hex;
  Color rgba;
  std::vector<int> ints;
  std::vector<std::string> names;
  std::vector<Vector3> points;
  // The elements are proxies rather than real bools, which is why the vector codec casts each one
  // before writing it.
  std::vector<bool> bits;
  std::vector<Color> palette;
  Item item;
  std::vector<Item> items;
  std::map<std::string, int> table;
  std::map<std::string, std::vector<float>> curves;
  Ptr<GameObject> target;
  Ptr<Transform> anchor;
  Ptr<Counter> counter;
  Counter* rawCounter = nullptr;
  Ptr<Everything> self;
  std::vector<Ptr<GameObject>> objects;
  std::shared_ptr<TestMaterial> material;
  // typeid ignores the const, so the loader looked up is the one registered for Template itself.
  std::shared_ptr<const Template> prefab;
  DataEvent<> onDone;
  DataEvent<int> onScore;
  float Radius() const { return _radius; }
  // Data reaches the radius through this setter, so a configured -2 is stored as 0.
  void SetRadius(float r) { _radius = r < 0 ? 0 : r; }

  static void Reflect(TypeInfo<Everything>& t);

 private:
  float _radius = 1;
};

// A transform subclass, the way the UI's rect transform is one.
class BoxTransform : public Transform {
 public:
  Vector2 size;
  // Transform's own values are not taken over, so through this descriptor any key but _size is an
  // unknown field unless the caller skips it.
  static void Reflect(TypeInfo<BoxTransform>& t) { t.Field("_size", &BoxTransform::size); }
};

// Registers the test types and the material loader (idempotent).
void RegisterTestTypes();

}  // namespace assets_test

#include <gtest/gtest.h>

#include "engine/core/debug.h"

namespace assets_test {

// Each test reads the fixture files under testdata/ as its assets root.
class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    Resources::SetRoot(DH_ASSETS_TESTDATA);
    Debug::SetConsoleOutput(false);
    TestMaterial::loads = 0;
  }
  void TearDown() override {
    Resources::SetRoot("");
    Debug::SetConsoleOutput(true);
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& e : log.OfType(LogType::Error)) out.push_back(e.message);
    return out;
  }
  // Fixture members outlive TearDown: the world is destroyed after the root is cleared and console
  // output is back on.
  World world;
  LogCapture log;
};

}  // namespace assets_test
