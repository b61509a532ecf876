/*
 * Checks that the shipped packed files match their sources, that values survive a round trip, that
 * damaged bytes are refused with the right message, and that Resources prefers the packed file.
 * Most broken inputs are bytes written out by hand after PackedHeader, so they test the reader
 * apart from the writer. The Resources tests work in a temporary root and change process-wide
 * settings, which the fixture puts back.
 */
#include "engine/assets/packed_json.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/platform/asset_root.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A file that does not open gives an empty string, so a caller that cares whether it exists asks
// first.
std::string PackedFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// dump() tells 1 from 1.0 and -1 from an unsigned, which == does not.
void ExpectSameTree(const Json& a, const Json& b, const std::string& what) {
  EXPECT_EQ(a.dump(), b.dump()) << what;
}

// Every packed file the game ships is its source, exactly: the tree the
// source parses to, and the very bytes this build would write for it (so a
// source edited by hand and not packed again fails here, not in a level).
TEST(PackedJsonAssets, EveryPackedAssetIsItsSourceAsParsed) {
  const fs::path root = AssetRoot::Path();
  // Counted so that a root without packed files cannot pass with the loop having checked nothing.
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".jsonbin") continue;
    fs::path source = entry.path();
    source.replace_extension(".json");
    SCOPED_TRACE(entry.path().string());
    ASSERT_TRUE(fs::exists(source)) << "a packed file without its source";
    std::string bytes = PackedFileBytes(entry.path());
    std::string error;
    auto packed = PackedJson::Decode(bytes, error);
    ASSERT_TRUE(packed) << error;
    Json parsed = Json::parse(PackedFileBytes(source));
    ExpectSameTree(*packed, parsed, "decoded");
    // Comparing inside EXPECT_TRUE keeps two whole files' bytes out of the failure message.
    EXPECT_TRUE(PackedJson::Encode(parsed) == bytes) << "the packed file is not what its source packs to";
    ++checked;
  }
  // The levels are what must load without parsing their text.
  for (const char* level : {"Level_A", "Level_B", "Level_C"})
    EXPECT_TRUE(fs::exists(root / "Resources" / "Levels" / (std::string(level) + ".jsonbin"))) << level;
  EXPECT_GT(checked, 0);
}

TEST(PackedJson, EveryKindOfValueComesBackAsItWas) {
  // Several of these sit on an edge of the writer's choices: the largest uint64 and the lowest
  // int64 both need a ten-byte varint, 3.4028234663852886e38 is the largest float and still packs
  // as one, 1e300 is past it, and 1.0 and -0.0 must stay floating point.
  const Json cases[] = {
      nullptr,
      true,
      Json::parse("0"),
      Json::parse("18446744073709551615"),
      Json::parse("-1"),
      Json::parse("-9223372036854775808"),
      Json::parse("0.5"),
      Json::parse("0.1"),  // no float holds it
      Json::parse("-0.0"),
      Json::parse("1e300"),
      Json::parse("3.4028234663852886e38"),
      Json::parse("1.0"),
      "",
      "naïve \u00e9t\u00e9 \xf0\x9f\x8c\xb1 and a long string that no small-string buffer holds",
      Json::array(),
      Json::object(),
      Json::parse(R"({"b": [1, -2, 3.25, "x", null, false], "a": {"x": "b", "": []}, "Z": "a", "é": 1})"),
      Json::parse(R"([[[[[]]]], {"name": "Level", "children": [{"name": "Level"}]}])"),
  };
  for (const Json& value : cases) {
    std::string error;
    auto back = PackedJson::Decode(PackedJson::Encode(value), error);
    ASSERT_TRUE(back) << value.dump() << ": " << error;
    ExpectSameTree(*back, value, value.dump());
  }
}

// A well-formed file to break: strings in a table, numbers of each kind,
// nested containers.
std::string PackedSample() {
  // "name" occurs in both objects but is stored once, so the table holds six strings: children,
  // layer, name, Ground, scale, Level_A. The 1.5 packs as a float and the 0.1 as a double.
  return PackedJson::Encode(
      Json::parse(R"({"name": "Level_A", "children": [{"name": "Ground", "layer": 8, "scale": [1.5, -2, 0.1]}]})"));
}

// Eight bytes, so what a case adds starts at offset 8 with the string count; with an empty table
// the root's tag is at 9. The version can be set to one the reader refuses.
std::string PackedHeader(std::uint32_t version = PackedJson::kVersion) {
  std::string out(PackedJson::kMagic);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((version >> (8 * i)) & 0xFF));
  return out;
}

TEST(PackedJson, EveryCutOfAFileIsRefusedAsCutShort) {
  const std::string whole = PackedSample();
  for (std::size_t n = 0; n < whole.size(); ++n) {
    // A copy of its own size, so that the sanitizer sees any read past it.
    std::string cut = whole.substr(0, n);
    std::string error;
    EXPECT_FALSE(PackedJson::Decode(cut, error)) << n;
    // Cut inside a list, the count is what says so.
    bool said = error.find("truncated at byte") != std::string::npos || error.find("runs past the end") != std::string::npos;
    EXPECT_TRUE(said) << n << ": " << error;
  }
}

// `depth` arrays of one, each in the last, around a null.
std::string PackedNested(int depth) {
  std::string out;
  for (int i = 0; i < depth; ++i) out += "\x08\x01";
  // Built by count because a literal "\x00" would be read as an empty C string.
  return out + std::string(1, '\x00');
}

TEST(PackedJson, BrokenFilesAreRefusedSayingWhatIsWrong) {
  const std::string h = PackedHeader();
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // Bytes with zeros in them are given with their length, or the string would end at the first
  // zero. Offsets in the messages count from the file's start. In "a key twice" the string count
  // is at 8, the string at 9 and 10, the object's tag at 11 and its count at 12; the first member
  // takes 13 and 14, so the repeated key is at 15.
  const Case cases[] = {
      {"empty", "", "truncated at byte 0 (in the header)"},
      {"text JSON", "{\"name\": \"Level_A\"}", "not a packed JSON file"},
      {"another magic", "DHJX" + std::string("\x01\0\0\0\0\0", 6), "not a packed JSON file"},
      {"header cut short", "DHJB\x01", "truncated at byte 5 (in the header)"},
      {"a later version", PackedHeader(2) + std::string("\0\0", 2), "version 2, but this build reads version 1"},
      {"version zero", PackedHeader(0) + std::string("\0\0", 2), "version 0"},
      {"string count past the end", h + "\x05" + "\x01" + "a", "the string count 5 at byte 8 runs past the end"},
      {"huge string count", h + "\xff\xff\xff\xff\x0f", "the string count 4294967295 at byte 8 runs past the end"},
      {"string length past the end", h + "\x01\x09" + "abc", "string 0 at byte 9 runs past the end"},
      {"string index past the table", h + "\x01\x01" + "a" + "\x07\x01", "string 1 at byte 11, but the table holds 1"},
      {"key index past the table", h + std::string("\x00\x09\x01\x00\x00", 5), "string 0 at byte 11, but the table holds 0"},
      {"array count past the end", h + std::string("\x00\x08\x03\x00\x00", 5), "the array count 3 at byte 10 runs past the end"},
      {"huge array count", h + std::string("\x00\x08\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 11),
       "the array count 9223372036854775807 at byte 10 runs past the end"},
      {"object count past the end", h + std::string("\x01\x01", 2) + "k" + "\x09\x02\x00\x00",
       "the object count 2 at byte 12 runs past the end"},
      {"a number over 64 bits", h + std::string("\x00\x03\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 12),
       "a number at byte 10 overflows 64 bits"},
      {"double cut short", h + std::string("\x00\x05\x00\x00\x00", 5), "truncated at byte 13"},
      {"float cut short", h + std::string("\x00\x06\x00", 3), "truncated at byte 11"},
      {"unknown tag", h + std::string("\x00\x0a", 2), "unknown tag 10 at byte 9"},
      {"bytes after the root", h + std::string("\x00\x00\x00", 3), "1 bytes after the end, at byte 10"},
      {"negative that is not", h + std::string("\x00\x04\x02", 3), "a negative integer at byte 9 is not negative"},
      {"a key twice", h + std::string("\x01\x01", 2) + "k" + std::string("\x09\x02\x00\x00\x00\x01", 6),
       "the key \"k\" at byte 15 appears twice in one object"},
      {"nested too deep", h + std::string(1, '\x00') + PackedNested(PackedJson::kMaxDepth + 1), "nested deeper than 256"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(PackedJson::Decode(c.bytes, error)) << c.name;
    // A substring is enough, so a case may give just part of the message.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  // The other side of the limit: 256 nested arrays decode, where the case above with 257 is
  // refused.
  EXPECT_TRUE(PackedJson::Decode(PackedHeader() + std::string(1, '\x00') + PackedNested(PackedJson::kMaxDepth), error))
      << "as deep as may be: " << error;
}

// The packed form beside a template is what Resources reads, and a damaged
// one is one error naming it, not a quiet fall back to the text.
class PackedJsonResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be an array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/dh_packed_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    fs::create_directories(root / "Resources" / "Levels");
    // Also empties the cache, so nothing loaded under an earlier root answers for this one.
    Resources::SetRoot(root.string());
    Debug::SetConsoleOutput(false);
  }
  // The root and the console switch outlive the fixture, so they are put back here; the error_code
  // form of remove_all reports a failed clean-up without throwing.
  void TearDown() override {
    Resources::SetRoot("");
    Debug::SetConsoleOutput(true);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test loads it.
    std::ofstream(root / "Resources" / "Levels" / name, std::ios::binary) << bytes;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& e : log.OfType(LogType::Error)) out.push_back(e.message);
    return out;
  }

  fs::path root;
  World world;
  LogCapture log;
};

TEST_F(PackedJsonResourcesTest, ThePackedFormIsReadInPlaceOfItsSource) {
  // The two files differ in content, so the name read shows which one was taken.
  Write("Both.json", R"({"name": "FromText"})");
  Write("Both.jsonbin", PackedJson::Encode(Json::parse(R"({"name": "FromPack"})")));
  Write("PackOnly.jsonbin", PackedJson::Encode(Json::parse(R"({"name": "Alone", "children": [{"name": "Child"}]})")));
  // Instantiate below is given neither world nor parent and falls back on the current world.
  World::CurrentScope scope(world);
  auto both = Resources::Load("Levels/Both");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->Root()["name"], "FromPack");
  GameObject* alone = Resources::Instantiate(Resources::Load("Levels/PackOnly"));
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone->Name(), "Alone");
  EXPECT_NE(alone->GetTransform()->Find("Child"), nullptr);
  // Load keeps its templates in a cache, while ReadJson goes to the file each time, so both ways
  // in are checked.
  auto read = Resources::ReadJson("Levels/Both");
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["name"], "FromPack");
  // The streamed part runs just on failure, so front() is not called on an empty list.
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(PackedJsonResourcesTest, ADamagedPackedFileIsOneErrorNamingItAndLoadsNothing) {
  Write("Cut.json", R"({"name": "FromText"})");
  std::string whole = PackedJson::Encode(Json::parse(R"({"name": "FromPack"})"));
  // The whole is 28 bytes: the header, the string table at 8 to 22, then object tag, count, key
  // index, string tag and string index. Cutting three leaves the count at byte 24 as the last
  // byte, with no room for the member it promises.
  Write("Cut.jsonbin", whole.substr(0, whole.size() - 3));
  World::CurrentScope scope(world);
  EXPECT_FALSE(Resources::Load("Levels/Cut"));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Levels/Cut.jsonbin: the object count 1 at byte 24 runs past the end");
}

}  // namespace
