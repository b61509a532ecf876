/*
 * Turns a glTF model, text or binary, into the engine's ModelData, and a ModelData into a JSON
 * template of objects with meshes and materials. LoadMemory lets tinygltf parse the bytes, with
 * file access confined to the model's folder, then runs Builder over the parsed model. Builder
 * works in a fixed order, since later steps read what earlier ones put in the output, and it gets
 * its numbers through Reader, which checks accessors against their buffers. Geometry is mirrored
 * across x on the way. A refusal is thrown as LoadFailure and leaves LoadMemory as a null pointer
 * with an error text.
 */
#include "engine/assets/gltf_loader.h"

#include <stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "engine/assets/image_limits.h"
#include "engine/assets/resources.h"
#include "engine/platform/asset_file.h"
#include "engine/platform/asset_path.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Extensions whose absence would change what the file means and that the
// loader understands; any other required one refuses the file.
const std::set<std::string> kSupportedExtensions = {"KHR_materials_unlit"};

// Deliberately not a std::exception: LoadMemory catches it on its own, apart from what the
// standard library throws. The text lacks the model's name, which LoadMemory puts in front.
struct LoadFailure {
  std::string what;
};
// Being noreturn, it can end a branch that leaves a value unset or a function without a return.
// Nothing between here and LoadMemory catches it, so a half-built ModelData is dropped.
[[noreturn]] void Fail(std::string what) { throw LoadFailure{std::move(what)}; }

// ---- confined file access ----------------------------------------------------

// External buffers and images resolve inside the model's folder only: a uri
// of "../../somewhere" or an absolute path reads nothing. The rule is on the
// path's text (the parser joins the folder and the uri), so it holds the same
// inside an APK, where there is no file system to resolve a path against.
struct Confinement {
  // Handed to the callbacks as their untyped user pointer, so the object has to outlive the parse;
  // LoadMemory keeps it on its stack for that.
  std::string folder;
};

// The file to read for what the parser asks, or nothing outside the folder.
std::optional<std::string> Confined(const Confinement& c, const std::string& file) {
  // The path is taken apart and joined again, so what gets opened is the folder plus the checked
  // remainder and not the string the parser passed in.
  auto below = AssetPath::Below(c.folder, file);
  if (!below) return std::nullopt;
  return AssetPath::Join(c.folder, *below);
}

// A path outside the folder answers the same as a missing file. The cast relies on LoadMemory
// registering a Confinement as the user pointer.
bool ConfinedExists(const std::string& file, void* user) {
  auto inside = Confined(*static_cast<Confinement*>(user), file);
  return inside && AssetFile::Exists(*inside);
}

// Hands the path back unchanged, so nothing in a uri such as an environment variable is expanded
// before Confined looks at the text.
std::string NoExpansion(const std::string& file, void*) { return file; }

// Messages are appended to err and end in a newline, because several files can fail in one parse;
// Trim later joins them into one line. On failure out is left as it was.
bool ConfinedRead(std::vector<unsigned char>* out, std::string* err, const std::string& file, void* user) {
  auto inside = Confined(*static_cast<Confinement*>(user), file);
  if (!inside) {
    if (err) *err += "'" + file + "' lies outside the model's folder\n";
    return false;
  }
  std::string bytes, error;
  if (!AssetFile::Read(*inside, bytes, error)) {
    if (err) *err += "cannot read '" + file + "'\n";
    return false;
  }
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// The callback set has a slot for writing; filling it with a refusal means a load cannot change
// files through the parser.
bool NoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "writing is not allowed\n";
  return false;
}

// ---- accessors -------------------------------------------------------------------

double ComponentValue(const unsigned char* p, int type, bool normalized) {
  // Values wider than a byte are copied out with memcpy because p may sit at an address not
  // aligned for the type. A double holds each of these types exactly, 32-bit unsigned integers
  // included, so indices survive the trip.
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      auto v = *reinterpret_cast<const std::int8_t*>(p);
      // The signed range has one more negative value than positive: -128 / 127 is about -1.008, so
      // it is clamped to -1. The 16-bit case below does the same for -32768.
      return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return normalized ? *p / 255.0 : *p;
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default:
      // Not reached through Reader: ReadDense refuses a type whose size is 0, and Substitute
      // checks its index type by name.
      return 0;
  }
}

// Zero stands for a type the reader does not take, and ReadDense turns it into a failure. Adding a
// type here needs a matching case in ComponentValue, or its elements would read as 0.
int ComponentSize(int type) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

// Types not listed, such as 2x2 and 3x3 matrices, give 0 and are refused by ReadDense, so the
// column padding those can carry never has to be handled.
int ComponentCount(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

// 16,777,216 elements for one accessor. It matters just for accessors without a buffer view, where
// a few bytes of JSON could otherwise ask for a huge allocation.
constexpr std::size_t kMaxZeroElements = std::size_t{1} << 24;
// Deeper than any rig or scene; the node tree is walked by recursion.
constexpr int kMaxNodeDepth = 256;

// Holds a reference to the parsed model and no copy, so it must not outlive it. It keeps no other
// state: a read depends on nothing but its arguments and the model.
class Reader {
 public:
  explicit Reader(const tinygltf::Model& m) : _m(m) {}

  // Every element of accessor `index` as `components` doubles each; `what`
  // names its use for messages.
  std::vector<double> Read(int index, std::initializer_list<int> components, const std::string& what,
                           std::size_t* countOut = nullptr) const {
    // This has to come first: it checks the index, which the next line uses unchecked, and it
    // sizes the vector that Substitute writes into.
    auto out = ReadDense(index, components, what, countOut);
    const tinygltf::Accessor& a = _m.accessors[static_cast<std::size_t>(index)];
    if (a.sparse.isSparse) Substitute(index, a, what, out);
    return out;
  }

  // Does not check the index, so call it after a Read of the same accessor has succeeded. It tells
  // a caller that accepts several widths, such as RGB or RGBA colours, which one it got.
  int Components(int index) const { return ComponentCount(_m.accessors[static_cast<std::size_t>(index)].type); }

 private:
  // The bytes [offset, offset + length) of a buffer view, checked against
  // its buffer.
  const unsigned char* ViewBytes(int view, std::uint64_t offset, std::uint64_t length, const std::string& name) const {
    // Callers pass untrusted view numbers from the file, so the view and then its buffer are
    // checked before either is used. The returned pointer goes into the model's own buffer and is
    // good for the given length only.
    if (view < 0 || view >= static_cast<int>(_m.bufferViews.size()))
      Fail(name + ": names buffer view " + std::to_string(view) + ", which does not exist");
    const tinygltf::BufferView& v = _m.bufferViews[static_cast<std::size_t>(view)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(_m.buffers.size()))
      Fail(name + ": its buffer view names buffer " + std::to_string(v.buffer) + ", which does not exist");
    const auto& data = _m.buffers[static_cast<std::size_t>(v.buffer)].data;
    std::uint64_t viewEnd = static_cast<std::uint64_t>(v.byteOffset) + v.byteLength;
    if (viewEnd > data.size()) Fail(name + ": its buffer view runs past the end of its buffer");
    // The second test catches a sum that wrapped around 64 bits and so looks small. With a view of
    // 100 bytes, offset 90 and length 12 give 102 and are refused.
    if (offset + length > v.byteLength || offset + length < offset)
      Fail(name + ": reads past the end of its buffer view");
    return data.data() + v.byteOffset + offset;
  }

  // Sparse accessors (what exporters write for a few moved vertices): the
  // listed elements replace those of the dense base.
  void Substitute(int index, const tinygltf::Accessor& a, const std::string& what, std::vector<double>& out) const {
    std::string name = "accessor " + std::to_string(index) + " (" + what + ") sparse";
    // No more replacements than elements: this also bounds n, so the byte lengths worked out from
    // it below stay tied to the accessor's own count.
    if (a.sparse.count < 0 || static_cast<std::size_t>(a.sparse.count) > a.count)
      Fail(name + ": replaces " + std::to_string(a.sparse.count) + " of " + std::to_string(a.count) + " elements");
    auto n = static_cast<std::uint64_t>(a.sparse.count);
    int indexType = a.sparse.indices.componentType;
    if (indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
      Fail(name + ": indices of an unknown component type");
    // Tested before the casts to unsigned further down, which would turn a negative offset into an
    // enormous one.
    if (a.sparse.indices.byteOffset < 0 || a.sparse.values.byteOffset < 0) Fail(name + ": a negative byte offset");
    auto indexSize = static_cast<std::uint64_t>(ComponentSize(indexType));
    int comps = ComponentCount(a.type), size = ComponentSize(a.componentType);
    auto element = static_cast<std::uint64_t>(comps) * static_cast<std::uint64_t>(size);
    auto indexOffset = static_cast<std::uint64_t>(a.sparse.indices.byteOffset);
    auto valueOffset = static_cast<std::uint64_t>(a.sparse.values.byteOffset);
    // Both blocks are checked as a whole before the loop, which then reads without further tests.
    // Entries are taken as tightly packed: indexSize and element are the steps, and a stride on
    // the view is not used.
    const unsigned char* indices = ViewBytes(a.sparse.indices.bufferView, indexOffset, n * indexSize, name);
    const unsigned char* values = ViewBytes(a.sparse.values.bufferView, valueOffset, n * element, name);
    for (std::uint64_t i = 0; i < n; ++i) {
      // Indices are read raw, never normalized, or 255 in a byte would come out as 1.
      double at = ComponentValue(indices + i * indexSize, indexType, false);
      if (at < 0 || at >= static_cast<double>(a.count))
        Fail(name + ": replaces element " + std::to_string(static_cast<long long>(at)) + " of " +
             std::to_string(a.count));
      // Doubles are stored flat, comps to an element. Replacing element 5 of a three-component
      // accessor writes out[15] to out[17]. If an element is listed twice, the later entry wins.
      auto e = static_cast<std::size_t>(at);
      for (int k = 0; k < comps; ++k)
        out[e * static_cast<std::size_t>(comps) + static_cast<std::size_t>(k)] =
            ComponentValue(values + i * element + static_cast<std::uint64_t>(k * size), a.componentType, a.normalized);
    }
  }

 public:
  // Checks run from the outside in: accessor, element type, width, view, buffer, stride, range.
  // Each one makes the next lookup valid, so their order matters. The result is flat, with n
  // doubles per element.
  std::vector<double> ReadDense(int index, std::initializer_list<int> components, const std::string& what,
                                std::size_t* countOut) const {
    if (index < 0 || index >= static_cast<int>(_m.accessors.size()))
      Fail(what + " names accessor " + std::to_string(index) + ", which does not exist");
    const tinygltf::Accessor& a = _m.accessors[static_cast<std::size_t>(index)];
    std::string name = "accessor " + std::to_string(index) + " (" + what + ")";
    int n = ComponentCount(a.type);
    int size = ComponentSize(a.componentType);
    if (n == 0 || size == 0) Fail(name + ": unknown element type");
    // The caller lists the widths its use can take, so after a successful read it can step through
    // the result by that width without looking again.
    if (std::find(components.begin(), components.end(), n) == components.end())
      Fail(name + ": has " + std::to_string(n) + " components per element, which this use does not take");
    auto count = static_cast<std::size_t>(a.count);
    // Set before the later checks, so the value means something only if the call returns.
    if (countOut) *countOut = count;
    if (a.bufferView < 0) {
      // All zeros, as the format says; no more of them than a model could use,
      // since no buffer bounds them.
      if (count > kMaxZeroElements)
        Fail(name + ": " + std::to_string(count) + " elements without a buffer view, more than a model may have");
      return std::vector<double>(count * static_cast<std::size_t>(n), 0.0);
    }
    if (a.bufferView >= static_cast<int>(_m.bufferViews.size()))
      Fail(name + ": names buffer view " + std::to_string(a.bufferView) + ", which does not exist");
    const tinygltf::BufferView& v = _m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(_m.buffers.size()))
      Fail(name + ": its buffer view names buffer " + std::to_string(v.buffer) + ", which does not exist");
    const auto& data = _m.buffers[static_cast<std::size_t>(v.buffer)].data;
    std::uint64_t element = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(size);
    // A stride of 0 means tightly packed. Interleaved data has a larger one: positions of 12 bytes
    // in a vertex of 32 bytes are read 32 bytes apart.
    std::uint64_t stride = v.byteStride ? v.byteStride : element;
    if (stride < element) Fail(name + ": its buffer view's stride is shorter than one element");
    std::uint64_t viewEnd = static_cast<std::uint64_t>(v.byteOffset) + v.byteLength;
    if (viewEnd > data.size()) Fail(name + ": its buffer view runs past the end of its buffer");
    // Must come before the range arithmetic, where count - 1 would wrap around for a count of 0.
    if (count == 0) return {};
    std::uint64_t start = static_cast<std::uint64_t>(v.byteOffset) + a.byteOffset;
    // The last element needs its own size but not a full stride after it. Ten elements of 12 bytes
    // at stride 16 end at start + 16 * 9 + 12, which is start + 156.
    std::uint64_t last = start + stride * (count - 1) + element;
    // Dividing the product by the stride again shows whether the multiplication overflowed; a
    // wrapped product could pass the range test. The stride cannot be 0 here, since element is at
    // least 1.
    if (stride * (count - 1) / stride != count - 1 || last > viewEnd)
      Fail(name + ": reads past the end of its buffer view");
    // Only now that the buffer bounds the count is anything allocated.
    std::vector<double> out(count * static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* p = data.data() + start + stride * i;
      for (int k = 0; k < n; ++k)
        out[i * static_cast<std::size_t>(n) + static_cast<std::size_t>(k)] =
            ComponentValue(p + k * size, a.componentType, a.normalized);
    }
    return out;
  }

 private:
  const tinygltf::Model& _m;
};

// ---- the mirror across x -------------------------------------------------------

Vector3 MirrorPoint(double x, double y, double z) {
  // Used for normals as well as points: flipping one axis keeps lengths and angles, so a unit
  // normal stays a unit normal.
  return {static_cast<float>(-x), static_cast<float>(y), static_cast<float>(z)};
}
// Mirroring across x keeps turns about x and reverses those about y and z. A quarter turn about y,
// (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707). Normalizing is left to the callers, since
// spline tangents pass through here too.
Quaternion MirrorRotation(double x, double y, double z, double w) {
  return Quaternion{static_cast<float>(x), static_cast<float>(-y), static_cast<float>(-z), static_cast<float>(w)};
}
// Applies the mirror on both sides of the matrix, so it maps mirrored points to mirrored points.
Matrix4x4 MirrorMatrix(const double* columnMajor) {
  Matrix4x4 m;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      // The sign flips where exactly one of row and column is 0. The x translation at row 0,
      // column 3 changes sign, while the entry at row 0, column 0 is flipped twice and stays.
      float sign = ((r == 0) != (c == 0)) ? -1.0f : 1.0f;
      m.At(r, c) = static_cast<float>(columnMajor[c * 4 + r]) * sign;
    }
  return m;
}

// Splits a matrix into the translation, rotation and scale a node stores: the last column is the
// translation and the lengths of the other three are the scale. Shear has no place in these three
// and is lost.
void Decompose(const Matrix4x4& m, Vector3& t, Quaternion& r, Vector3& s) {
  t = {m.At(0, 3), m.At(1, 3), m.At(2, 3)};
  Vector3 cx{m.At(0, 0), m.At(1, 0), m.At(2, 0)}, cy{m.At(0, 1), m.At(1, 1), m.At(2, 1)},
      cz{m.At(0, 2), m.At(1, 2), m.At(2, 2)};
  s = {cx.Magnitude(), cy.Magnitude(), cz.Magnitude()};
  // A negative triple product means the axes are left over from a reflection, which no rotation
  // can express. The minus sign goes on x because the rotation below is built from the y and z
  // columns alone and so needs no change.
  if (Vector3::Dot(Vector3::Cross(cx, cy), cz) < 0) s.x = -s.x;
  // A column of length 0 has no direction to divide out, so the rotation falls back to identity. A
  // zero x scale is fine, as x is not used for the rotation.
  if (s.y == 0 || s.z == 0) {
    r = Quaternion::Identity();
    return;
  }
  r = Quaternion::LookRotation(cz / s.z, cy / s.y);
}

std::string Trim(std::string s) {
  // The JSON parser's messages start with "[json.exception.parse_error.101] ".
  for (auto at = s.find("[json.exception."); at != std::string::npos; at = s.find("[json.exception.")) {
    // Each round erases one tag, so the loop ends; without a closing bracket it breaks out, as the
    // same tag would be found for ever. "[json.exception.parse_error.101] bad value" comes out as
    // "bad value".
    auto end = s.find("] ", at);
    if (end == std::string::npos) break;
    s.erase(at, end + 2 - at);
  }
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  // Several lines from the parser read as one.
  std::replace(s.begin(), s.end(), '\n', ';');
  // Trailing newlines went before the others were replaced, so "a\nb\n" gives "a;b" with no
  // semicolon at the end.
  return s;
}

// ---- building ------------------------------------------------------------------

class Builder {
 public:
  // The parser's model and the output are held by reference and have to outlive the builder;
  // LoadMemory uses it as a temporary for one Run.
  Builder(const tinygltf::Model& m, ModelData& out, std::string warnings)
      : _m(m), _out(out), _read(m), _warnings(std::move(warnings)) {}

  // The order is part of the design. Meshes needs the uv sets from Materials, the mesh and skin
  // pairs from Nodes and the joint counts from Skins; Animations needs the final node names, and
  // Scene the parents. Run is meant for one call, as most steps append to the output.
  void Run() {
    for (const auto& e : _m.extensionsRequired)
      if (!kSupportedExtensions.count(e)) Fail("requires the extension '" + e + "', which is not supported");
    Images();
    Materials();
    Nodes();
    Skins();
    Meshes();
    Animations();
    Scene();
  }

 private:
  template <class V>
  void CheckIndex(int index, const V& list, const std::string& what) const {
    // Lets -1 through, since the parser uses it for "not given". Where a reference is required,
    // the caller has to refuse negative numbers itself, as Skins does for joints.
    if (index < -1 || index >= static_cast<int>(list.size()))
      Fail(what + " " + std::to_string(index) + ", which does not exist");
  }

  void Images() {
    for (std::size_t i = 0; i < _m.images.size(); ++i) {
      const tinygltf::Image& src = _m.images[i];
      ModelImage img;
      img.name = src.name.empty() ? "image" + std::to_string(i) : src.name;
      img.width = src.width;
      img.height = src.height;
      int comps = src.component, bytes = src.bits / 8;
      // The clamp to 0 keeps a negative size, as an image that was never decoded may have, from
      // becoming a huge unsigned number.
      auto pixels =
          static_cast<std::size_t>(std::max(src.width, 0)) * static_cast<std::size_t>(std::max(src.height, 0));
      // Tests the channel layout before the pixel data is indexed. With 4 channels of 1 byte, a 2
      // by 2 image must hold at least 16 bytes.
      if (comps < 1 || comps > 4 || (bytes != 1 && bytes != 2) ||
          src.image.size() < pixels * static_cast<std::size_t>(comps * bytes))
        Fail("image " + std::to_string(i) + " could not be read" + (_warnings.empty() ? "" : ": " + _warnings));
      img.rgba.resize(pixels * 4);
      for (std::size_t p = 0; p < pixels; ++p) {
        // Missing channels keep these defaults, so an RGB image comes out opaque.
        std::uint8_t c[4] = {0, 0, 0, 255};
        for (int k = 0; k < comps; ++k) {
          // 16-bit channels keep their high byte.
          std::size_t at =
              (p * static_cast<std::size_t>(comps) + static_cast<std::size_t>(k)) * static_cast<std::size_t>(bytes);
          // The low byte comes first in memory, so the high one is at offset 1: a sample of 0x8040
          // is stored as 40 80 and becomes 0x80.
          c[k] = src.image[at + (bytes == 2 ? 1 : 0)];
        }
        // A grey value is spread over red, green and blue. The alpha in c[1] has to be saved
        // before c[1] is overwritten: (200, 128) becomes (200, 200, 200, 128).
        if (comps == 1 || comps == 2) {  // grey (+ alpha)
          std::uint8_t a = comps == 2 ? c[1] : 255;
          c[1] = c[2] = c[0];
          c[3] = a;
        }
        std::copy(c, c + 4, img.rgba.begin() + static_cast<std::ptrdiff_t>(p * 4));
      }
      _out.images.push_back(std::move(img));
    }
  }

  void Materials() {
    for (std::size_t i = 0; i < _m.materials.size(); ++i) {
      const tinygltf::Material& src = _m.materials[i];
      std::string where = "material " + std::to_string(i);
      ModelMaterial mat;
      mat.name = src.name.empty() ? "material" + std::to_string(i) : src.name;
      const auto& f = src.pbrMetallicRoughness.baseColorFactor;
      // Any other length leaves the colour ModelMaterial starts with.
      if (f.size() == 4)
        mat.baseColor = Color(static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                              static_cast<float>(f[3]));
      int tex = src.pbrMetallicRoughness.baseColorTexture.index;
      if (tex >= 0) {
        CheckIndex(tex, _m.textures, where + " names texture");
        int set = src.pbrMetallicRoughness.baseColorTexture.texCoord;
        if (set != 0 && set != 1)
          Fail(where + ": its base colour texture uses uv set " + std::to_string(set) + ", which is not supported");
        // Read again by Primitive, which picks the matching set of texture coordinates for meshes
        // with this material.
        mat.uvSet = set;
        // The texture is only a step on the way to the image, and the material stores the image's
        // index. A texture without a source passes the check as -1 and gives a material without an
        // image.
        int source = _m.textures[static_cast<std::size_t>(tex)].source;
        CheckIndex(source, _m.images, "texture " + std::to_string(tex) + " names image");
        mat.baseColorImage = source;
      }
      if (src.alphaMode == "MASK")
        mat.alphaMode = ModelMaterial::AlphaMode::Mask;
      else if (src.alphaMode == "BLEND")
        mat.alphaMode = ModelMaterial::AlphaMode::Blend;
      else if (src.alphaMode != "OPAQUE" && !src.alphaMode.empty())
        Fail(where + ": unknown alpha mode '" + src.alphaMode + "'");
      mat.alphaCutoff = static_cast<float>(src.alphaCutoff);
      mat.doubleSided = src.doubleSided;
      // The extension's presence is the whole signal; nothing is read from its body.
      mat.unlit = src.extensions.count("KHR_materials_unlit") > 0;
      _out.materials.push_back(std::move(mat));
    }
  }

  void Nodes() {
    std::map<std::string, int> used;
    // Sized up front so that a node's index in the output equals its index in the file. Skins,
    // channels, roots and template ids all rely on this.
    _out.nodes.resize(_m.nodes.size());
    for (std::size_t i = 0; i < _m.nodes.size(); ++i) {
      const tinygltf::Node& src = _m.nodes[i];
      ModelNode& node = _out.nodes[i];
      std::string where = "node " + std::to_string(i);
      std::string name = src.name.empty() ? "node" + std::to_string(i) : src.name;
      // Clips find bones by name: names are made unique.
      if (used[name]++ > 0) name += "_" + std::to_string(i);
      node.name = name;
      // Converting a double a float cannot hold is undefined.
      for (const std::vector<double>* values : {&src.matrix, &src.translation, &src.rotation, &src.scale})
        for (double v : *values)
          if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
            Fail(where + " has a transform number out of range");
      CheckIndex(src.mesh, _m.meshes, where + " names mesh");
      CheckIndex(src.skin, _m.skins, where + " names skin");
      node.mesh = src.mesh;
      // A skin without a mesh has nothing to deform and is dropped, so later code may take a skin
      // of 0 or more to mean that there is a mesh too.
      node.skin = src.mesh >= 0 ? src.skin : -1;
      // A full matrix takes precedence over separate parts. Parts that are absent keep the values
      // ModelNode starts with.
      if (src.matrix.size() == 16) {
        Decompose(MirrorMatrix(src.matrix.data()), node.position, node.rotation, node.scale);
      } else {
        if (src.translation.size() == 3)
          node.position = MirrorPoint(src.translation[0], src.translation[1], src.translation[2]);
        if (src.rotation.size() == 4)
          node.rotation =
              MirrorRotation(src.rotation[0], src.rotation[1], src.rotation[2], src.rotation[3]).Normalized();
        // Scale is copied unmirrored: a stretch along an axis is the same on both sides of the
        // mirror.
        if (src.scale.size() == 3)
          node.scale = {static_cast<float>(src.scale[0]), static_cast<float>(src.scale[1]),
                        static_cast<float>(src.scale[2])};
      }
    }
    // A second pass, because a child may have a higher or lower index than its parent, and every
    // index must be valid first.
    for (std::size_t i = 0; i < _m.nodes.size(); ++i) {
      for (int child : _m.nodes[i].children) {
        CheckIndex(child, _m.nodes, "node " + std::to_string(i) + " names child node");
        // Still having parent -1 proves that nobody has claimed the child yet. A node that lists
        // the same child twice is stopped here as well, at the second entry.
        if (child < 0 || _out.nodes[static_cast<std::size_t>(child)].parent != -1 || child == static_cast<int>(i))
          Fail("node " + std::to_string(child) + " has more than one parent");
        _out.nodes[static_cast<std::size_t>(child)].parent = static_cast<int>(i);
        _out.nodes[i].children.push_back(child);
      }
    }
    // A cycle leaves every node of it with a parent: walk up from each node
    // to one whose depth is known (or a root), which also gives the depths.
    // The template of the tree and its objects are built by recursion, so
    // the depth is bounded.
    std::vector<int> depth(_out.nodes.size(), -1);
    std::vector<char> onPath(_out.nodes.size(), 0);
    std::vector<int> path;
    for (std::size_t i = 0; i < _out.nodes.size(); ++i) {
      path.clear();
      int at = static_cast<int>(i);
      // The walk stops at a node whose depth is known, so each node is measured once and the whole
      // pass stays linear, even for one long chain.
      while (at != -1 && depth[static_cast<std::size_t>(at)] < 0) {
        if (onPath[static_cast<std::size_t>(at)]) Fail("the nodes around node " + std::to_string(i) + " form a cycle");
        onPath[static_cast<std::size_t>(at)] = 1;
        path.push_back(at);
        at = _out.nodes[static_cast<std::size_t>(at)].parent;
      }
      // Past a root the count starts at 0, otherwise one below the known node. The path is then
      // unwound from its top end: starting at 2 in the chain 0, 1, 2, it holds 2, 1, 0, and these
      // get the depths 2, 1 and 0.
      int d = at == -1 ? 0 : depth[static_cast<std::size_t>(at)] + 1;
      for (std::size_t k = path.size(); k-- > 0; ++d) {
        // Roots have depth 0, so 256 is the deepest level allowed and 257 fails.
        if (d > kMaxNodeDepth)
          Fail("node " + std::to_string(path[k]) + " is nested deeper than " + std::to_string(kMaxNodeDepth) +
               " levels");
        depth[static_cast<std::size_t>(path[k])] = d;
        // Cleared again so that the marks mean "on the current walk" only; a mark left behind
        // would no longer say that.
        onPath[static_cast<std::size_t>(path[k])] = 0;
      }
    }
  }

  void Skins() {
    for (std::size_t i = 0; i < _m.skins.size(); ++i) {
      const tinygltf::Skin& src = _m.skins[i];
      std::string where = "skin " + std::to_string(i);
      ModelSkin skin;
      skin.name = src.name.empty() ? "skin" + std::to_string(i) : src.name;
      if (src.joints.empty()) Fail(where + " has no joints");
      for (int j : src.joints) {
        if (j < 0) Fail(where + " names joint node " + std::to_string(j) + ", which does not exist");
        CheckIndex(j, _m.nodes, where + " names joint node");
      }
      // Order is kept as in the file: a vertex's joint number is a position in this list, not a
      // node index, and the matrices below run in parallel to it.
      skin.joints = src.joints;
      CheckIndex(src.skeleton, _m.nodes, where + " names skeleton node");
      skin.skeleton = src.skeleton;
      if (src.inverseBindMatrices >= 0) {
        std::size_t count = 0;
        auto values = _read.Read(src.inverseBindMatrices, {16}, where + " inverse bind matrices", &count);
        // More matrices than joints are accepted and the extra ones ignored; fewer would make the
        // loop below read past the values.
        if (count < skin.joints.size()) Fail(where + ": fewer inverse bind matrices than joints");
        for (std::size_t j = 0; j < skin.joints.size(); ++j)
          skin.inverseBindMatrices.push_back(MirrorMatrix(&values[j * 16]));
      } else {
        // Without matrices each joint gets the identity, so the two lists have equal length in
        // either case.
        skin.inverseBindMatrices.assign(skin.joints.size(), Matrix4x4::Identity());
      }
      _out.skins.push_back(std::move(skin));
    }
  }

  void Meshes() {
    // Skins used with each mesh, so joint indices are checked against them.
    std::vector<std::vector<int>> skinsOf(_m.meshes.size());
    // Taken from the built nodes, where a skin is present only together with a mesh. One mesh may
    // be used with several skins, and each of them counts.
    for (const auto& n : _out.nodes)
      if (n.mesh >= 0 && n.skin >= 0) skinsOf[static_cast<std::size_t>(n.mesh)].push_back(n.skin);
    for (std::size_t i = 0; i < _m.meshes.size(); ++i) {
      const tinygltf::Mesh& src = _m.meshes[i];
      ModelMesh mesh;
      mesh.name = src.name.empty() ? "mesh" + std::to_string(i) : src.name;
      for (std::size_t p = 0; p < src.primitives.size(); ++p) {
        std::string where = "mesh '" + mesh.name + "' primitive " + std::to_string(p);
        mesh.primitives.push_back(Primitive(src.primitives[p], where, skinsOf[i]));
      }
      _out.meshes.push_back(std::move(mesh));
    }
  }

  // Builds one engine primitive from parallel vertex streams. POSITION sets the vertex count, and
  // each other stream has to match it, so one index is valid in all of them. Optional streams that
  // are absent stay empty.
  ModelPrimitive Primitive(const tinygltf::Primitive& src, const std::string& where, const std::vector<int>& skins) {
    // A mode of -1 means that the file gave none, which glTF defines as triangles.
    if (src.mode != -1 && src.mode != TINYGLTF_MODE_TRIANGLES)
      Fail(where + ": primitive mode " + std::to_string(src.mode) + " is not supported (triangles only)");
    if (!src.targets.empty()) Fail(where + ": morph targets are not supported");
    CheckIndex(src.material, _m.materials, where + " names material");
    ModelPrimitive out;
    out.material = src.material;
    auto attr = [&](const char* name) {
      auto it = src.attributes.find(name);
      return it == src.attributes.end() ? -1 : it->second;
    };
    int pos = attr("POSITION");
    if (pos < 0) Fail(where + " has no POSITION");
    std::size_t count = 0;
    auto p = _read.Read(pos, {3}, where + " POSITION", &count);
    for (std::size_t i = 0; i < count; ++i) out.positions.push_back(MirrorPoint(p[i * 3], p[i * 3 + 1], p[i * 3 + 2]));
    auto sameCount = [&](const char* name, std::size_t n) {
      if (n != count)
        Fail(where + ": " + name + " has " + std::to_string(n) + " elements, POSITION " + std::to_string(count));
    };
    if (int a = attr("NORMAL"); a >= 0) {
      std::size_t n = 0;
      auto v = _read.Read(a, {3}, where + " NORMAL", &n);
      sameCount("NORMAL", n);
      for (std::size_t i = 0; i < n; ++i) out.normals.push_back(MirrorPoint(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]));
    }
    // The engine's meshes carry one uv set: the one the base colour texture
    // samples (a second set is usually a light map's).
    const char* uvSet = src.material >= 0 && _out.materials[static_cast<std::size_t>(src.material)].uvSet == 1
                            ? "TEXCOORD_1"
                            : "TEXCOORD_0";
    if (int a = attr(uvSet); a >= 0) {
      std::size_t n = 0;
      auto v = _read.Read(a, {2}, where + " " + uvSet, &n);
      sameCount(uvSet, n);
      for (std::size_t i = 0; i < n; ++i)
        out.uvs.push_back({static_cast<float>(v[i * 2]), static_cast<float>(v[i * 2 + 1])});
    }
    if (int a = attr("COLOR_0"); a >= 0) {
      std::size_t n = 0;
      auto v = _read.Read(a, {3, 4}, where + " COLOR_0", &n);
      sameCount("COLOR_0", n);
      // The file may store three or four components, so the step through the flat values depends
      // on this accessor; with three, alpha becomes 1.
      int k = _read.Components(a);
      for (std::size_t i = 0; i < n; ++i) {
        const double* c = &v[i * static_cast<std::size_t>(k)];
        out.colors.push_back(Color(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                                   k == 4 ? static_cast<float>(c[3]) : 1.0f));
      }
    }
    int joints = attr("JOINTS_0"), weights = attr("WEIGHTS_0");
    if ((joints >= 0) != (weights >= 0)) Fail(where + ": JOINTS_0 and WEIGHTS_0 come together");
    if (joints >= 0) {
      std::size_t n = 0, m = 0;
      auto j = _read.Read(joints, {4}, where + " JOINTS_0", &n);
      auto w = _read.Read(weights, {4}, where + " WEIGHTS_0", &m);
      sameCount("JOINTS_0", n);
      sameCount("WEIGHTS_0", m);
      // 65536 is one past what the 16-bit joint numbers can hold and applies if no skin uses the
      // mesh. Otherwise the smallest skin decides: with skins of 20 and 30 joints, joint 20 is
      // refused, as it would be missing in the first.
      std::size_t jointLimit = 65536;
      for (int s : skins) jointLimit = std::min(jointLimit, _out.skins[static_cast<std::size_t>(s)].joints.size());
      for (std::size_t i = 0; i < n; ++i) {
        std::array<std::uint16_t, 4> ji{};
        Vector4 wi{static_cast<float>(w[i * 4]), static_cast<float>(w[i * 4 + 1]), static_cast<float>(w[i * 4 + 2]),
                   static_cast<float>(w[i * 4 + 3])};
        // Exporters quantise weights to bytes or shorts, and some never
        // normalise them: the skinning wants them to add up to one.
        float sum = wi.x + wi.y + wi.z + wi.w;
        // Weights of 2, 1, 1, 0 become 0.5, 0.25, 0.25, 0. A sum near zero is left alone, since
        // dividing by it would blow the numbers up.
        if (sum > 1e-6f && std::isfinite(sum)) wi = {wi.x / sum, wi.y / sum, wi.z / sum, wi.w / sum};
        float wk[4] = {wi.x, wi.y, wi.z, wi.w};
        for (int k = 0; k < 4; ++k) {
          double v = j[i * 4 + static_cast<std::size_t>(k)];
          // A joint number counts only if its weight is not 0. Unused slots may hold any number in
          // the file, and they are stored as 0, so the stored numbers of a skinned mesh stay
          // within its skin.
          if (wk[k] != 0 && (v < 0 || v >= static_cast<double>(jointLimit)))
            Fail(where + ": vertex " + std::to_string(i) + " names joint " + std::to_string(static_cast<long>(v)) +
                 ", beyond its skin's joints");
          ji[static_cast<std::size_t>(k)] = wk[k] != 0 ? static_cast<std::uint16_t>(v) : 0;
        }
        out.joints.push_back(ji);
        out.weights.push_back(wi);
      }
    }
    if (src.indices >= 0) {
      std::size_t n = 0;
      auto v = _read.Read(src.indices, {1}, where + " indices", &n);
      if (n % 3 != 0) Fail(where + ": the index count is not a multiple of 3");
      for (double i : v) {
        // Checked before the cast, so what is stored always points at an existing vertex.
        if (i < 0 || i >= static_cast<double>(count))
          Fail(where + ": index " + std::to_string(static_cast<long>(i)) + " is beyond its " + std::to_string(count) +
               " vertices");
        out.indices.push_back(static_cast<std::uint32_t>(i));
      }
    } else {
      // Without indices the vertices form triangles in order. Writing out 0, 1, 2 and so on gives
      // the flip below and later users a single form to deal with.
      if (count % 3 != 0) Fail(where + ": the vertex count is not a multiple of 3");
      for (std::size_t i = 0; i < count; ++i) out.indices.push_back(static_cast<std::uint32_t>(i));
    }
    // The mirror turns each triangle's face normal inwards; the engine's
    // meshes keep (b - a) x (c - a) pointing out, so each triangle turns over.
    for (std::size_t i = 0; i + 2 < out.indices.size(); i += 3) std::swap(out.indices[i + 1], out.indices[i + 2]);
    // The triangles were turned in the index list and the vertices left in place, so the vertex
    // streams still line up: (0, 1, 2) is now (0, 2, 1).
    return out;
  }

  void Animations() {
    std::map<std::string, int> used;
    for (std::size_t i = 0; i < _m.animations.size(); ++i) {
      const tinygltf::Animation& src = _m.animations[i];
      ModelAnimation anim;
      anim.name = src.name.empty() ? "animation" + std::to_string(i) : src.name;
      if (used[anim.name]++ > 0) anim.name += "_" + std::to_string(i);
      std::string where = "animation '" + anim.name + "'";
      for (std::size_t c = 0; c < src.channels.size(); ++c) {
        const tinygltf::AnimationChannel& ch = src.channels[c];
        std::string cw = where + " channel " + std::to_string(c);
        if (ch.target_node < 0 || ch.target_node >= static_cast<int>(_m.nodes.size()))
          Fail(cw + " animates node " + std::to_string(ch.target_node) + ", which does not exist");
        if (ch.sampler < 0 || ch.sampler >= static_cast<int>(src.samplers.size()))
          Fail(cw + " names sampler " + std::to_string(ch.sampler) + ", which does not exist");
        ModelChannel out;
        out.node = ch.target_node;
        // Taken from the built node and not from the file, so that it includes a suffix Nodes may
        // have added.
        out.bone = _out.nodes[static_cast<std::size_t>(ch.target_node)].name;
        int comps = 3;
        if (ch.target_path == "translation")
          out.path = ModelChannel::Path::Translation;
        else if (ch.target_path == "rotation")
          out.path = ModelChannel::Path::Rotation, comps = 4;
        else if (ch.target_path == "scale")
          out.path = ModelChannel::Path::Scale;
        else
          Fail(cw + ": animating '" + ch.target_path + "' is not supported");
        const tinygltf::AnimationSampler& s = src.samplers[static_cast<std::size_t>(ch.sampler)];
        if (s.interpolation == "STEP")
          out.interpolation = ModelChannel::Interpolation::Step;
        else if (s.interpolation == "CUBICSPLINE")
          out.interpolation = ModelChannel::Interpolation::CubicSpline;
        else if (s.interpolation == "LINEAR" || s.interpolation.empty())
          out.interpolation = ModelChannel::Interpolation::Linear;
        else
          Fail(cw + ": unknown interpolation '" + s.interpolation + "'");
        std::size_t keys = 0, values = 0;
        auto t = _read.Read(s.input, {1}, cw + " times", &keys);
        auto v = _read.Read(s.output, {comps}, cw + " values", &values);
        // A cubic spline stores three values per key: the incoming tangent, the value and the
        // outgoing tangent. Five keys therefore need 15 values.
        std::size_t per = out.interpolation == ModelChannel::Interpolation::CubicSpline ? 3 : 1;
        // An empty channel would leave out.times empty, and the duration is read from its last
        // entry.
        if (keys == 0) Fail(cw + " has no keys");
        if (values != keys * per)
          Fail(cw + ": " + std::to_string(keys) + " times but " + std::to_string(values) + " values");
        for (std::size_t k = 0; k < keys; ++k) {
          // Equal neighbouring times are allowed; only a step back is refused. That makes the last
          // key the latest, which the duration relies on.
          if (k > 0 && t[k] < t[k - 1]) Fail(cw + ": key times go backwards");
          out.times.push_back(static_cast<float>(t[k]));
        }
        for (std::size_t k = 0; k < values; ++k) {
          const double* e = &v[k * static_cast<std::size_t>(comps)];
          if (comps == 4) {
            // Tangents go through the same mirror as the keys. It only changes signs, so it suits
            // a rate of change as well as a value.
            Quaternion q = MirrorRotation(e[0], e[1], e[2], e[3]);
            // Keys (not the spline's tangents) are rotations: some exporters
            // write them a little off unit length.
            bool tangent = per == 3 && k % 3 != 1;
            float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            // In a spline, k % 3 is 1 for the key itself and 0 or 2 for its tangents, whose length
            // carries meaning and must stay. A key of almost no length is left as it is, to avoid
            // dividing by zero.
            if (!tangent && length > 1e-6f) q = Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
            out.values.push_back({q.x, q.y, q.z, q.w});
          } else if (out.path == ModelChannel::Path::Translation) {
            Vector3 p = MirrorPoint(e[0], e[1], e[2]);
            out.values.push_back({p.x, p.y, p.z, 0});
          } else {
            // Scale again needs no mirror. Values are four wide for each path, and the fourth is 0
            // for translation and scale.
            out.values.push_back({static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2]), 0});
          }
        }
        // The clip lasts as long as its longest channel.
        anim.duration = std::max(anim.duration, out.times.back());
        anim.channels.push_back(std::move(out));
      }
      _out.animations.push_back(std::move(anim));
    }
  }

  void Scene() {
    if (!_m.scenes.empty()) {
      // Without a default the first scene is taken. Nodes that belong to other scenes stay in the
      // node list, so indices hold, but they are not among the roots.
      int scene = _m.defaultScene >= 0 ? _m.defaultScene : 0;
      if (scene >= static_cast<int>(_m.scenes.size()))
        Fail("the default scene " + std::to_string(scene) + " does not exist");
      for (int n : _m.scenes[static_cast<std::size_t>(scene)].nodes) {
        if (n < 0 || n >= static_cast<int>(_out.nodes.size()))
          Fail("the scene names node " + std::to_string(n) + ", which does not exist");
        // A root that is also somebody's child would appear twice in the template, once at the top
        // and once under its parent.
        if (_out.nodes[static_cast<std::size_t>(n)].parent != -1)
          Fail("the scene's node " + std::to_string(n) + " has a parent");
        _out.roots.push_back(n);
      }
    } else {
      // A file without scenes still shows everything: each node without a parent becomes a root.
      for (std::size_t i = 0; i < _out.nodes.size(); ++i)
        if (_out.nodes[i].parent == -1) _out.roots.push_back(static_cast<int>(i));
    }
  }

  const tinygltf::Model& _m;
  ModelData& _out;
  Reader _read;
  std::string _warnings;  // the parser's, which say why an image is missing
};

struct MountedFile {
  std::string file, display;
};
// Only the tools mount files: the game's own models come from its assets.
std::map<std::string, MountedFile>& Mounts() {
  // Created on first use, so it is ready even if called while other static objects are being set
  // up. Mount, Exists and LoadForResources share this one table.
  static std::map<std::string, MountedFile> mounts;
  return mounts;
}

// The loader Load registers for ModelData. A mounted path is looked up first and hides an asset of
// the same name; failures are reported and give null.
std::shared_ptr<void> LoadForResources(const std::string& path) {
  if (auto it = Mounts().find(path); it != Mounts().end()) {
    std::string error;
    auto model = GltfLoader::LoadFile(it->second.file, it->second.display, error);
    if (!model) {
      Resources::ReportLoadError(error);
      return nullptr;
    }
    // Part names and the template are built from this path, and LoadFile does not set it. It is
    // the asset's path without extension, not the file's.
    model->path = path;
    return model;
  }
  std::string file;
  // The order decides when both exist: .gltf wins over .glb.
  for (const char* ext : {".gltf", ".glb"}) {
    auto full = Resources::FilePath(path, ext);
    if (full && AssetFile::Exists(*full)) {
      file = *full;
      break;
    }
  }
  if (file.empty()) {
    Resources::ReportLoadError(path + ".gltf: not found (no .gltf or .glb under " + Resources::Root() + "/Resources)");
    return nullptr;
  }
  // Adds the extension that was found, so that messages name the real file, such as
  // "models/robot.glb".
  std::string display = path + fs::path(file).extension().string();
  std::string error;
  auto model = GltfLoader::LoadFile(file, display, error);
  if (!model) {
    Resources::ReportLoadError(error);
    return nullptr;
  }
  model->path = path;
  return model;
}

}  // namespace

std::shared_ptr<ModelData> GltfLoader::LoadFile(const std::string& fullPath, const std::string& display,
                                                std::string& error) {
  std::string bytes, why;
  if (!AssetFile::Read(fullPath, bytes, why)) {
    error = display + ": not found (" + fullPath + ")";
    return nullptr;
  }
  // The extension chooses between the binary and the JSON parser. The file's own folder becomes
  // the limit for external buffers and images.
  return LoadMemory(bytes, fs::path(fullPath).extension() == ".glb", fs::path(fullPath).parent_path().string(),
                    display, error);
}

namespace {
// The parser's own image reader, after a look at the image's header.
bool LoadCheckedImage(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int width,
                      int height, const unsigned char* bytes, int size, void* user) {
  int w = 0, h = 0, channels = 0;
  // Reading the header gives the dimensions without decoding, so an oversized image is refused
  // before memory for its pixels is needed. A header that stb_image cannot read goes on to the
  // parser's reader, which then decides.
  if (bytes && size > 0 && stbi_info_from_memory(bytes, size, &w, &h, &channels) && !ImageSizeAllowed(w, h)) {
    if (err) *err += "image " + std::to_string(index) + " is " + ImageTooLarge(w, h) + "\n";
    return false;
  }
  return tinygltf::LoadImageData(image, index, err, warn, width, height, bytes, size, user);
}
}  // namespace

std::shared_ptr<ModelData> GltfLoader::LoadMemory(const std::string& bytes, bool binary, const std::string& folder,
                                                  const std::string& display, std::string& error) {
  // Declared ahead of the parser, which keeps a pointer to it through the callbacks.
  Confinement confinement{folder};
  tinygltf::TinyGLTF gltf;
  gltf.SetFsCallbacks({ConfinedExists, NoExpansion, ConfinedRead, NoWrite, &confinement});
  gltf.SetImageLoader(LoadCheckedImage, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  bool ok = false;
  // The parser takes its length as an unsigned int; a larger size would be cut short by the cast
  // below.
  if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
    error = display + ": larger than a model may be";
    return nullptr;
  }
  auto length = static_cast<unsigned int>(bytes.size());
  try {
    ok = binary ? gltf.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                            length, folder)
                : gltf.LoadASCIIFromString(&model, &err, &warn, bytes.data(), length, folder);
  } catch (const std::exception& e) {
    // Leaves ok false, so an exception and an ordinary parse error are reported by the same branch
    // below.
    err = e.what();
  }
  if (!ok) {
    error = display + ": " + (err.empty() ? "not a readable glTF file" : Trim(err));
    return nullptr;
  }
  auto out = std::make_shared<ModelData>();
  out->file = display;
  try {
    // The parser's warnings go along because an image that failed to decode shows up in Builder
    // only as missing pixels, and the reason is in them.
    Builder(model, *out, Trim(warn)).Run();
  } catch (const LoadFailure& f) {
    error = display + ": " + f.what;
    // The partly filled output is released with its shared pointer, so a caller sees a complete
    // model or none.
    return nullptr;
  } catch (const std::exception& e) {
    error = display + ": " + e.what();
    return nullptr;
  }
  return out;
}

std::shared_ptr<const ModelData> GltfLoader::Load(const std::string& path) {
  // The static initializer runs once, even with several threads, and before the first LoadAsset
  // for this type from here, which needs the loader in place.
  static const bool registered = [] {
    AssetLoaders::RegisterErased(typeid(ModelData), LoadForResources);
    return true;
  }();
  (void)registered;
  // The cast back from the erased type fits because LoadForResources returns a ModelData. Callers
  // get it as const, since the asset may be shared.
  return std::static_pointer_cast<const ModelData>(Resources::LoadAsset(typeid(ModelData), path));
}

// An empty fullPath takes the mount away, and mounting a path again replaces the earlier entry.
// Nothing is read here: a wrong file name shows up at load time.
void GltfLoader::Mount(const std::string& path, const std::string& fullPath, const std::string& display) {
  if (fullPath.empty())
    Mounts().erase(path);
  else
    Mounts()[path] = {fullPath, display};
}

// Looks in the same places as LoadForResources. For a mount it only checks the entry, and in no
// case does it say that the file can be parsed.
bool GltfLoader::Exists(const std::string& path) {
  if (Mounts().count(path)) return true;
  for (const char* ext : {".gltf", ".glb"})
    if (auto full = Resources::FilePath(path, ext); full && AssetFile::Exists(*full)) return true;
  return false;
}

bool GltfLoader::SplitPartPath(const std::string& path, std::string& model, std::string& part) {
  // Splits at the last '#', so a model path may contain one itself. "models/robot#mesh0.1" gives
  // "models/robot" and "mesh0.1". If either side would be empty the result is false and the
  // outputs stay untouched.
  auto hash = path.rfind('#');
  if (hash == std::string::npos || hash == 0 || hash + 1 == path.size()) return false;
  model = path.substr(0, hash);
  part = path.substr(hash + 1);
  return true;
}

// Gives names such as "models/robot#mesh2.0@skin1". The skin is part of the name because the same
// mesh can be used with different skins; a negative one is left out.
std::string GltfLoader::MeshPath(const ModelData& model, int mesh, int primitive, int skin) {
  std::string p = model.path + "#mesh" + std::to_string(mesh) + "." + std::to_string(primitive);
  if (skin >= 0) p += "@skin" + std::to_string(skin);
  return p;
}

std::string GltfLoader::MaterialPath(const ModelData& model, int material) {
  // A primitive without a material has index -1 and gets the shared name "#default".
  return material < 0 ? model.path + "#default" : model.path + "#material" + std::to_string(material);
}

namespace {

// Recursion follows the children lists, which Nodes has shown to be a tree of limited depth; a
// model built in another way has to keep to that too.
Json NodeObject(const ModelData& model, int index) {
  const ModelNode& n = model.nodes[static_cast<std::size_t>(index)];
  Json node = Json::object();
  node["name"] = n.name;
  // Bones refer to nodes by this id, so it comes from the index, which cannot clash, and not from
  // the name.
  node["id"] = "n" + std::to_string(index);
  node["transform"] = {{"position", {n.position.x, n.position.y, n.position.z}},
                       {"rotation", {n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w}},
                       {"scale", {n.scale.x, n.scale.y, n.scale.z}}};
  Json children = Json::array();
  if (n.mesh >= 0) {
    const ModelMesh& mesh = model.meshes[static_cast<std::size_t>(n.mesh)];
    auto components = [&](std::size_t p) {
      const ModelPrimitive& prim = mesh.primitives[p];
      std::string meshPath = GltfLoader::MeshPath(model, n.mesh, static_cast<int>(p), n.skin);
      std::string material = GltfLoader::MaterialPath(model, prim.material);
      Json list = Json::array();
      // Both are needed: a skin on the node and joint data on the primitive. A primitive without
      // joints under a skinned node is drawn as a plain mesh, and its path then leaves out the
      // skin.
      if (n.skin >= 0 && !prim.joints.empty()) {
        const ModelSkin& skin = model.skins[static_cast<std::size_t>(n.skin)];
        Json bones = Json::array();
        // Kept in the order of skin.joints, because the joint numbers in the vertices are
        // positions in this list.
        for (int j : skin.joints) bones.push_back("#n" + std::to_string(j));
        Json r = {{"type", "SkinnedMeshRenderer"}, {"mesh", meshPath}, {"material", material}, {"bones", bones}};
        if (skin.skeleton >= 0) r["rootBone"] = "#n" + std::to_string(skin.skeleton);
        list.push_back(std::move(r));
      } else {
        list.push_back({{"type", "MeshFilter"}, {"mesh", GltfLoader::MeshPath(model, n.mesh, static_cast<int>(p))}});
        list.push_back({{"type", "MeshRenderer"}, {"material", material}});
      }
      return list;
    };
    // A single primitive sits on the node itself. Several become child objects, "Body_0" and
    // "Body_1" for a node "Body", without ids of their own and ahead of the node's real children.
    if (mesh.primitives.size() == 1) {
      node["components"] = components(0);
    } else {
      for (std::size_t p = 0; p < mesh.primitives.size(); ++p)
        children.push_back({{"name", n.name + "_" + std::to_string(p)}, {"components", components(p)}});
    }
  }
  for (int c : n.children) children.push_back(NodeObject(model, c));
  if (!children.empty()) node["children"] = std::move(children);
  return node;
}

}  // namespace

// Wraps the roots in one object named after the last part of the path: "models/robot" gives
// "robot". The path has to be set beforehand, as LoadForResources does; LoadFile and LoadMemory
// leave that to the caller.
Json GltfLoader::TemplateOf(const ModelData& model) {
  Json root = Json::object();
  auto slash = model.path.rfind('/');
  root["name"] = slash == std::string::npos ? model.path : model.path.substr(slash + 1);
  Json children = Json::array();
  for (int r : model.roots) children.push_back(NodeObject(model, r));
  if (!children.empty()) root["children"] = std::move(children);
  return root;
}

}  // namespace engine
