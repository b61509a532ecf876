/*
 * Builds a small model in memory and writes it to disk in the form a test asks for. The
 * constructor appends the raw vertex, skin and key data to `bin`, records a buffer view for each
 * block, and then describes it all in `gltf`. The buffers entry is left out, because it depends on
 * the form and Write adds it to a copy. Tests may change `gltf` between construction and Write to
 * get a faulty model.
 */
#pragma once
// A small glTF model written from code for the tests of the layers that load
// models: one triangle skinned to two joints plus an unskinned second
// primitive, two materials (one textured and blended), a node hierarchy and
// one rotation clip. Written as embedded .gltf, .gltf with external files, or
// .glb, under a Resources folder of the test's own.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/type_info.h"

namespace engine::testing_support {

class TestModel {
 public:
  enum class Form { Embedded, External, Binary };

  // A 2 x 1 PNG: red, blue.
  static constexpr const char* kPngBase64 =
      "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8AAQv8BD/kD/YURmXYAAAAASUVORK5CYII=";

  // The offsets given to View are written by hand and must follow what has been appended to `bin`
  // so far: 36 bytes of positions put the normals at 36, another 36 put the uvs at 72, and so on
  // up to 344 bytes. Inserting a block means moving all later offsets and the view numbers.
  TestModel() {
    // positions
    Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    View(0, 36);
    Floats({0, 0, 1, 0, 0, 1, 0, 0, 1});  // normals
    View(36, 36);
    Floats({0, 0, 1, 0, 0, 1});  // uvs
    View(72, 24);
    Bytes({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});  // colours
    View(96, 12);
    Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0});  // joints
    View(108, 12);
    Floats({1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0});  // weights
    View(120, 48);
    // Three indices take 6 bytes, from 168 to 174. The fourth number fills up to 176, so that the
    // float matrices start on a multiple of 4; the view's length of 6 leaves it out.
    Shorts({0, 1, 2, 0});  // indices + padding
    View(168, 6);
    // inverse bind matrices: identity, and a translation by -1 along y
    Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1});
    View(176, 128);
    Floats({0, 1});  // key times
    View(304, 8);
    // Quaternions are in x, y, z, w order; 0.70710678 is the sine and cosine of 45 degrees, half
    // the turn.
    Floats({0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f});  // identity, 90 degrees about z
    View(312, 32);

    // Must come after the last View call, since `_views` is copied in here. Accessor n reads view
    // n, so one number serves for both.
    gltf = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes",
         {{{"name", "Root"}, {"children", {1, 3}}},
          {{"name", "Hips"}, {"translation", {1, 2, 3}}, {"children", {2}}},
          {{"name", "Spine"}, {"translation", {0, 1, 0}}},
          {{"name", "Body"}, {"mesh", 0}, {"skin", 0}}}},
        {"skins", {{{"joints", {1, 2}}, {"inverseBindMatrices", 7}, {"skeleton", 1}}}},
        {"meshes",
         {{{"name", "Body"},
           {"primitives",
            {{{"attributes",
               {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}, {"COLOR_0", 3}, {"JOINTS_0", 4}, {"WEIGHTS_0", 5}}},
              {"indices", 6},
              {"material", 0}},
             {{"attributes", {{"POSITION", 0}}}, {"material", 1}}}}}}},
        {"materials",
         {{{"name", "Skin"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0.5, 0.25, 1}}}}},
          {{"name", "Glass"},
           {"alphaMode", "BLEND"},
           {"pbrMetallicRoughness", {{"baseColorFactor", {1, 1, 1, 0.5}}, {"baseColorTexture", {{"index", 0}}}}}}}},
        {"textures", {{{"source", 0}}}},
        {"images", {{{"uri", std::string("data:image/png;base64,") + kPngBase64}}}},
        {"animations",
         {{{"name", "wave"},
           {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}}},
           {"samplers", {{{"input", 8}, {"output", 9}, {"interpolation", "LINEAR"}}}}}}},
        {"accessors",
         {Acc(0, 5126, 3, "VEC3", true), Acc(1, 5126, 3, "VEC3"), Acc(2, 5126, 3, "VEC2"),
          Acc(3, 5121, 3, "VEC4", false, true), Acc(4, 5121, 3, "VEC4"), Acc(5, 5126, 3, "VEC4"),
          Acc(6, 5123, 3, "SCALAR"), Acc(7, 5126, 2, "MAT4"), Acc(8, 5126, 2, "SCALAR"), Acc(9, 5126, 2, "VEC4")}},
        {"bufferViews", _views},
    };
  }

  // Writes <dir>/<name>.<ext> (and its side files) in the given form.
  void Write(const std::filesystem::path& dir, const std::string& name, Form form) const {
    std::filesystem::create_directories(dir);
    // Working on a copy leaves `gltf` as it was, so one model can be written more than once.
    Json j = gltf;
    if (form == Form::Binary) {
      // A buffer without a uri means the file's own binary chunk. The image stays a data URI in
      // the JSON in this form too.
      j["buffers"] = {{{"byteLength", bin.size()}}};
      // Chunks in a .glb must be multiples of 4 bytes long. JSON is filled with spaces, which a
      // parser skips, and the binary chunk with zeros.
      std::string text = j.dump();
      while (text.size() % 4) text += ' ';
      std::vector<std::uint8_t> body = bin;
      while (body.size() % 4) body.push_back(0);
      std::ofstream out(dir / (name + ".glb"), std::ios::binary);
      auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
      out.write("glTF", 4);
      u32(2);
      // The total covers the 12-byte file header and, for each of the two chunks, 8 bytes of
      // length and type plus its padded data.
      u32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + body.size()));
      u32(static_cast<std::uint32_t>(text.size()));
      out.write("JSON", 4);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      u32(static_cast<std::uint32_t>(body.size()));
      // The chunk type is four bytes with a zero as the last, so the length is given explicitly.
      out.write("BIN\0", 4);
      out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
      return;
    }
    if (form == Form::External) {
      std::ofstream(dir / (name + ".bin"), std::ios::binary)
          .write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
      WritePng(dir / "textures" / (name + ".png"));
      j["buffers"] = {{{"uri", name + ".bin"}, {"byteLength", bin.size()}}};
      // Replaces the data URI from the constructor. Both uris are relative to the model's folder.
      j["images"] = {{{"uri", "textures/" + name + ".png"}}};
    } else {
      j["buffers"] = {{{"uri", "data:application/octet-stream;base64," + Base64(bin)}, {"byteLength", bin.size()}}};
    }
    std::ofstream(dir / (name + ".gltf")) << j.dump(1);
  }

  // Also called by tests directly, to put a picture outside the model's folder; it makes the
  // parent folders it needs.
  static void WritePng(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::string raw = Unbase64(kPngBase64);
    std::ofstream(file, std::ios::binary).write(raw.data(), static_cast<std::streamsize>(raw.size()));
  }

  Json gltf;
  std::vector<std::uint8_t> bin;

 private:
  // Copies the number's bytes as they lie in memory. glTF data is little-endian, so this needs a
  // little-endian host, as do Shorts and the .glb header.
  void Floats(std::initializer_list<float> v) {
    for (float f : v) {
      std::uint8_t b[4];
      std::memcpy(b, &f, 4);
      bin.insert(bin.end(), b, b + 4);
    }
  }
  void Shorts(std::initializer_list<std::uint16_t> v) {
    for (std::uint16_t s : v) {
      std::uint8_t b[2];
      std::memcpy(b, &s, 2);
      bin.insert(bin.end(), b, b + 2);
    }
  }
  void Bytes(std::initializer_list<std::uint8_t> v) { bin.insert(bin.end(), v); }
  void View(std::size_t offset, std::size_t length) {
    _views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}});
  }
  static Json Acc(int view, int componentType, int count, const char* type, bool bounds = false,
                  bool normalized = false) {
    Json a = {{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
    // The comma makes both assignments depend on the `if`. The bounds are those of the triangle's
    // positions and must change with them.
    if (bounds) a["min"] = {0, 0, 0}, a["max"] = {1, 1, 0};
    if (normalized) a["normalized"] = true;
    return a;
  }
  // Turns three bytes into four characters and fills a short last group with '='. A single byte
  // 255 gives the six-bit values 63 and 48, so "/w==".
  static std::string Base64(const std::vector<std::uint8_t>& data) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 3) {
      std::uint32_t n = static_cast<std::uint32_t>(data[i]) << 16;
      if (i + 1 < data.size()) n |= static_cast<std::uint32_t>(data[i + 1]) << 8;
      if (i + 2 < data.size()) n |= data[i + 2];
      out += k[(n >> 18) & 63];
      out += k[(n >> 12) & 63];
      out += i + 1 < data.size() ? k[(n >> 6) & 63] : '=';
      out += i + 2 < data.size() ? k[n & 63] : '=';
    }
    return out;
  }
  // Collects six bits per character and gives out a byte whenever eight are there. Characters
  // outside the alphabet, '=' among them, are skipped, and bits left at the end are dropped:
  // "/w==" gives 12 bits, so one byte 255 and 4 bits lost.
  static std::string Unbase64(const std::string& text) {
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
      int v = c >= 'A' && c <= 'Z'   ? c - 'A'
              : c >= 'a' && c <= 'z' ? c - 'a' + 26
              : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+'             ? 62
              : c == '/'             ? 63
                                     : -1;
      if (v < 0) continue;
      // Old bits are shifted out at the top of the unsigned number, which does no harm, as at most
      // 12 are still wanted.
      acc = (acc << 6) | static_cast<std::uint32_t>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += static_cast<char>((acc >> bits) & 0xFF);
      }
    }
    return out;
  }

  Json _views = Json::array();
};

}  // namespace engine::testing_support
