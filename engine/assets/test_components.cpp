/*
 * Gives the test components their JSON keys and puts them in the component registry. Counter
 * registers itself during static initialisation, while the Mood names, the other components and
 * the TestMaterial loader wait for RegisterTestTypes, so that call has to come before data using
 * them is read. Each Reflect only fills a descriptor; values move later, when ReadFields and
 * WriteFields go through it.
 */
#include "engine/assets/test_components.h"

namespace assets_test {

int TestMaterial::loads = 0;

// _peer is filled from data, so true here means that the reference was already assigned when this
// component woke.
void Counter::Awake() { sawPeerAtAwake = _peer != nullptr; }

void Everything::Reflect(TypeInfo<Everything>& t) {
  t.Field("_flag", &Everything::flag)
      .Field("_count", &Everything::count)
      .Field("_big", &Everything::big)
      .Field("_speed", &Everything::speed)
      .Field("_precise", &Everything::precise)
      .Field("_label", &Everything::label)
      .Field("_mood", &Everything::mood)
      .Field("_moodByNumber", &Everything::moodByNumber)
      .Field("_v2", &Everything::v2)
      .Field("_v3", &Everything::v3)
      .Field("_rotation", &Everything::rotation)
      .Field("_hex", &Everything::hex)
      .Field("_rgba", &Everything::rgba)
      .Field("_ints", &Everything::ints)
      .Field("_names", &Everything::names)
      .Field("_points", &Everything::points)
      .Field("_bits", &Everything::bits)
      .Field("_palette", &Everything::palette)
      .Field("_item", &Everything::item)
      .Field("_items", &Everything::items)
      .Field("_table", &Everything::table)
      .Field("_curves", &Everything::curves)
      .Field("_target", &Everything::target)
      .Field("_anchor", &Everything::anchor)
      .Field("_counter", &Everything::counter)
      .Field("_rawCounter", &Everything::rawCounter)
      .Field("_self", &Everything::self)
      .Field("_objects", &Everything::objects)
      .Field("_material", &Everything::material)
      .Field("_prefab", &Everything::prefab)
      .Field("onDone", &Everything::onDone)
      .Field("onScore", &Everything::onScore)
      .Property("_radius", &Everything::Radius, &Everything::SetRadius);
}

void RegisterTestTypes() {
  // Registering an enum clears its table first, so repeated calls leave no duplicate names.
  RegisterEnum<Mood>({{"Calm", Mood::Calm}, {"Angry", Mood::Angry}, {"Sleepy", Mood::Sleepy}});
  ComponentRegistry::Register<Everything>();
  ComponentRegistry::Register<LoudCounter>();
  ComponentRegistry::Register<BoxTransform>();
  AssetLoaders::Register<TestMaterial>([](const std::string& path) -> std::shared_ptr<TestMaterial> {
    auto json = Resources::ReadJson(path);
    if (!json) return nullptr;
    // Counted only once the JSON has been read, so a missing file does not raise the number.
    ++TestMaterial::loads;
    auto m = std::make_shared<TestMaterial>();
    m->name = json->value("name", "");
    ReadContext ctx(path + ".json", "");
    // The result is not checked: a malformed colour is logged, and the material is still returned
    // with its default colour.
    if (json->contains("color")) FieldCodec<Color>::Read(m->color, (*json)["color"], ctx);
    return m;
  });
}

}  // namespace assets_test

// The static path, as game code uses it; the others register explicitly above.
DH_REGISTER_COMPONENT(assets_test::Counter)
