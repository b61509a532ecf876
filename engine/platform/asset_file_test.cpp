/*
 * Tests the path rules and the file reading that loading game data depends on. The path tests are
 * tables of text inputs and expected results, where nullopt means the path is refused, and they
 * touch no disk. The file tests write into a temporary folder and read back through AssetFile. The
 * last test reads the real game data, so it passes only where AssetRoot can find the assets
 * folder.
 */
#include "engine/platform/asset_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/platform/asset_path.h"
#include "engine/platform/asset_root.h"
#include "engine/platform/test_temp_dir.h"

namespace engine {
namespace {

using engine::testing::TempDir;

TEST(AssetPathTest, NormalizeKeepsRelativePathsInsideTheirStart) {
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  };
  // In "a/../../x" the first ".." removes "a" and the second finds nothing left to remove, so the
  // path is refused. "a/.." stays inside but folds to nothing, which names no file, so it is
  // refused too.
  const Case cases[] = {
      {"a/./b", "a/b"},
      {"a/b", "a/b"},
      {"./a", "a"},
      {"a//b/", "a/b"},
      {"a/b/../c", "a/c"},
      {"a/..//b", "b"},
      {"a\\b", "a/b"},
      {"..", std::nullopt},
      {"../x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"a/b/../../..", std::nullopt},
      {"a/..", std::nullopt},
      {"./", std::nullopt},
      {"", std::nullopt},
      {"/abs", std::nullopt},
      {"/", std::nullopt},
      {"\\abs", std::nullopt},
      {"C:x", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(AssetPath::Normalize(c.path), c.expected) << "'" << c.path << "'";
}

TEST(AssetPathTest, BelowAcceptsOnlyFilesInsideTheFolder) {
  struct Case {
    const char* folder;
    const char* file;
    std::optional<std::string> expected;
  };
  // Folding happens after the folder is cut off: "./sub/../tex.png" becomes "tex.png", while
  // "a/../../x" is refused even though its text begins with the folder.
  const Case cases[] = {
      {"Resources/Models", "Resources/Models/tex.png", "tex.png"},
      {"Resources/Models", "Resources/Models/./sub/../tex.png", "tex.png"},
      {"Resources/Models/", "Resources/Models/tex.png", "tex.png"},
      {"/games/assets/Models", "/games/assets/Models/a/b.bin", "a/b.bin"},
      {"", "tex.png", "tex.png"},
      // tinygltf joins the folder and the uri: an absolute uri is a second slash.
      {"Resources/Models", "Resources/Models//etc/passwd", std::nullopt},
      {"Resources/Models", "Resources/Models/../../settings.json", std::nullopt},
      {"Resources/Models", "Resources/Models/a/../../x", std::nullopt},
      {"Resources/Models", "Resources/ModelsX/tex.png", std::nullopt},
      {"Resources/Models", "Resources/Models", std::nullopt},
      {"Resources/Models", "/etc/passwd", std::nullopt},
      {"", "../x", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AssetPath::Below(c.folder, c.file), c.expected) << "'" << c.folder << "' / '" << c.file << "'";
}

TEST(AssetPathTest, JoinAddsOneSlashAndKeepsAnEmptyRootRelative) {
  // Join only adds a missing slash; "/assets/" already ends in one and must not get a second.
  EXPECT_EQ(AssetPath::Join("", "scenes/Boot.json"), "scenes/Boot.json");
  EXPECT_EQ(AssetPath::Join("assets", "scenes/Boot.json"), "assets/scenes/Boot.json");
  EXPECT_EQ(AssetPath::Join("/assets/", "settings.json"), "/assets/settings.json");
}

TEST(AssetFileTest, ReadsEveryByteOfAFileLargerThanOneChunk) {
  TempDir dir;
  std::string expected;
  // 200000 bytes take at least four reads into the 65536-byte buffer, and as 7 is odd, i * 7 runs
  // through all 256 byte values.
  for (int i = 0; i < 200000; ++i) expected += static_cast<char>((i * 7) & 0xff);  // NULs and high bytes
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Read opens the file.
  std::ofstream(dir.File("blob.bin"), std::ios::binary) << expected;
  std::ofstream(dir.File("empty.bin"), std::ios::binary);

  std::string bytes, error;
  ASSERT_TRUE(AssetFile::Read(dir.File("blob.bin"), bytes, error)) << error;
  EXPECT_EQ(bytes.size(), expected.size());
  EXPECT_TRUE(bytes == expected);
  EXPECT_TRUE(AssetFile::Exists(dir.File("blob.bin")));

  // Old content shows that Read replaces the buffer instead of appending; an empty file counts as
  // a success with no bytes.
  bytes = "stale";
  EXPECT_TRUE(AssetFile::Read(dir.File("empty.bin"), bytes, error)) << error;
  EXPECT_TRUE(bytes.empty());
}

TEST(AssetFileTest, WhatCannotBeReadIsAnErrorNamingThePath) {
  TempDir dir;
  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {dir.File("missing.json"), "cannot open"},
      {dir.File("no/such/folder/x.png"), "cannot open"},
      {dir.Path().string(), "is a folder, not a file"},
      {"", "no file named"},
  };
  for (const auto& c : cases) {
    // The buffer starts filled, so the check below proves that a failed Read leaves no old data
    // behind.
    std::string bytes = "stale", error;
    EXPECT_FALSE(AssetFile::Read(c.path, bytes, error)) << c.path;
    EXPECT_TRUE(bytes.empty()) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_FALSE(AssetFile::Exists(c.path)) << c.path;
  }
}

TEST(AssetFileTest, TheShippedDataIsReadUnderTheAssetRoot) {
  for (const char* file : {"settings.json", "scenes/Boot.json", "fonts/DejaVuSans.ttf"}) {
    std::string bytes, error;
    EXPECT_TRUE(AssetFile::Read(AssetRoot::File(file), bytes, error)) << file << ": " << error;
    // Reading an empty file succeeds, so the size needs its own check.
    EXPECT_FALSE(bytes.empty()) << file;
  }
}

}  // namespace
}  // namespace engine
