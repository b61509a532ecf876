/*
 * Exercises the preference store against real SQLite files in temporary folders. Values go in
 * through the static PlayerPrefs calls and are then checked by reopening the store, by a separate
 * sqlite3 connection, or by comparing raw file bytes. The store is process-wide state, so the
 * fixture opens it before a test and closes it afterwards, and tests that replace a file on disk
 * close the store first. Damage is made by writing bytes straight into the file, and a crash by
 * killing a forked writer.
 */
#include "engine/platform/player_prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/core/debug.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/platform/test_write_lock.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using engine::testing::ScopedEnv;
using engine::testing::TempDir;
using engine::testing::WriteLockHolder;

// A file that is missing or cannot be opened reads as an empty string, so comparing with known
// non-empty bytes also proves that the file exists.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller opens it as a store.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// How many rows a second, independent connection sees: what another process
// (or the next launch) would find on disk.
int RowsSeenFromOutside(const std::string& path) {
  // Returns -1 when the file cannot be opened or has no prefs table, so 0 really means an empty
  // store. Being a separate connection, it sees committed rows only, including those still in the
  // write-ahead log.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  int rows = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    rows = sqlite3_column_int(stmt, 0);
  // The statement has to go first: sqlite3_close refuses to close a connection that still has an
  // unfinalized statement.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// Gives each test an open store in a folder of its own. The folder is declared before the
// environment override because the override's initializer uses it, and members are built in
// declaration order.
class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _path = _dir.File("prefs.sqlite");
    ASSERT_TRUE(PlayerPrefs::Open(_path));
  }
  // Runs before the members are destroyed, so the store has let go of its files by the time the
  // folder object goes. Tests that already closed the store pass through here too, so a second
  // Close must be harmless.
  void TearDown() override { PlayerPrefs::Close(); }

  // Drops the connection so that later reads have to come from disk. A failed ASSERT here returns
  // from this helper only; the calling test goes on.
  void Reopen() {
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(_path));
  }

  TempDir _dir;
  // Whatever a test forgets to open lands here, never in the user's store.
  ScopedEnv _prefsEnv{"DH_PREFS", _dir.File("lazy.sqlite").c_str()};
  std::string _path;
};

// Stores edge values of each type and reads them back through a new connection. The default passed
// to each read differs from the stored value, so a lost entry cannot pass for a correct one.
TEST_F(PlayerPrefsTest, EveryTypeReadsBackExactlyAfterReopening) {
  const std::int32_t ints[] = {0, -1, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()};
  // The last value is odd and far above 2^53, so a store that passed longs through a double would
  // round it and fail here, as it would for the int64 maximum.
  const std::int64_t longs[] = {0, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                                3155378975999999999LL};
  const float floats[] = {0.0f, -0.0f, 1.5f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max()};
  // The length 10 counts "nul" (3), the zero byte (1) and "inside" (6); without it the string
  // would end at the zero byte. The next entry holds UTF-8 characters of two, three and four
  // bytes, and the last is far larger than one database page.
  const std::string strings[] = {"", "plain", "{\"json\":[1,2]}", std::string("nul\0inside", 10),
                                 "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", std::string(100000, 'x')};

  for (std::size_t i = 0; i < std::size(ints); ++i) PlayerPrefs::SetInt("i" + std::to_string(i), ints[i]);
  for (std::size_t i = 0; i < std::size(longs); ++i) PlayerPrefs::SetLong("l" + std::to_string(i), longs[i]);
  for (std::size_t i = 0; i < std::size(floats); ++i) PlayerPrefs::SetFloat("f" + std::to_string(i), floats[i]);
  for (std::size_t i = 0; i < std::size(strings); ++i) PlayerPrefs::SetString("s" + std::to_string(i), strings[i]);
  PlayerPrefs::SetBool("bt", true);
  PlayerPrefs::SetBool("bf", false);
  Reopen();

  for (std::size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(PlayerPrefs::GetInt("i" + std::to_string(i), 7), ints[i]);
  for (std::size_t i = 0; i < std::size(longs); ++i)
    EXPECT_EQ(PlayerPrefs::GetLong("l" + std::to_string(i), 7), longs[i]);
  // Floats are compared by bit pattern because NaN is unequal to itself and -0.0f equals 0.0f; a
  // plain comparison would reject a correct NaN and accept a lost sign.
  for (std::size_t i = 0; i < std::size(floats); ++i)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(PlayerPrefs::GetFloat("f" + std::to_string(i), 7.0f)),
              std::bit_cast<std::uint32_t>(floats[i]))
        << "float " << i;
  for (std::size_t i = 0; i < std::size(strings); ++i)
    EXPECT_EQ(PlayerPrefs::GetString("s" + std::to_string(i), "dflt"), strings[i]) << "string " << i;
  // Each default is the opposite of the stored value, so a missing entry fails both checks.
  EXPECT_TRUE(PlayerPrefs::GetBool("bt", false));
  EXPECT_FALSE(PlayerPrefs::GetBool("bf", true));
}

// The type is part of an entry: a read as another type is neither converted nor an error, it gives
// the caller's default. HasKey ignores the type, so a key can exist while a typed read still
// misses.
TEST_F(PlayerPrefsTest, AKeyReadAsAnotherTypeGivesTheDefault) {
  PlayerPrefs::SetInt("k", 5);
  EXPECT_EQ(PlayerPrefs::GetLong("k", -2), -2);
  EXPECT_EQ(PlayerPrefs::GetFloat("k", -2.0f), -2.0f);
  EXPECT_TRUE(PlayerPrefs::GetBool("k", true));
  EXPECT_EQ(PlayerPrefs::GetString("k", "dflt"), "dflt");
  EXPECT_FALSE(PlayerPrefs::TryGetString("k").has_value());
  EXPECT_TRUE(PlayerPrefs::HasKey("k"));

  // Writing another type replaces the entry.
  PlayerPrefs::SetString("k", "five");
  // There is one entry per key, not one per key and type: after the string write the old 5 is gone
  // and the int read falls back to -2.
  EXPECT_EQ(PlayerPrefs::GetInt("k", -2), -2);
  EXPECT_EQ(PlayerPrefs::GetString("k"), "five");

  EXPECT_FALSE(PlayerPrefs::HasKey("absent"));
  EXPECT_EQ(PlayerPrefs::GetInt("absent", 9), 9);
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAllAreKept) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  PlayerPrefs::SetString("c", "3");
  PlayerPrefs::DeleteKey("a");
  // Deleting an absent key must leave the other entries alone.
  PlayerPrefs::DeleteKey("never-there");
  // Reopening after each kind of delete shows that the removal reached the disk and not just the
  // open connection.
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
  PlayerPrefs::DeleteAll();
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_FALSE(PlayerPrefs::HasKey("c"));
}

// Uses keys that would break SQL built by pasting text together, the LIKE wildcards, an empty key
// and a key with a zero byte inside. Each has to behave as an ordinary, distinct name.
TEST_F(PlayerPrefsTest, KeysAreDataNotSql) {
  const std::string keys[] = {"", "it's", "x'); DROP TABLE prefs; --", "%", "_", "\"quoted\"",
                              std::string("nul\0key", 7), "\xe2\x82\xac"};
  // Each key gets its own number, 100 to 107, so two keys that were wrongly treated as one would
  // show up as a wrong value below.
  for (std::size_t i = 0; i < std::size(keys); ++i) PlayerPrefs::SetInt(keys[i], static_cast<int>(i) + 100);
  Reopen();
  for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(PlayerPrefs::GetInt(keys[i], -1), static_cast<int>(i) + 100);
  // A key is matched whole, never as a pattern.
  EXPECT_FALSE(PlayerPrefs::HasKey("nul"));
  // As a pattern, "%" would match every key. Only the one entry may go, which leaves 7 of the 8
  // rows.
  PlayerPrefs::DeleteKey("%");
  EXPECT_TRUE(PlayerPrefs::HasKey("_"));
  EXPECT_EQ(RowsSeenFromOutside(_path), static_cast<int>(std::size(keys)) - 1);
}

TEST_F(PlayerPrefsTest, ABatchIsOneTransactionCommittedByTheOutermostScope) {
  {
    PlayerPrefs::Batch outer;
    for (int i = 0; i < 6; ++i) PlayerPrefs::SetInt("stat" + std::to_string(i), i);
    {
      PlayerPrefs::Batch inner;
      for (int i = 6; i < 11; ++i) PlayerPrefs::SetInt("stat" + std::to_string(i), i);
    }
    // Own writes are visible at once; nobody else sees any of them yet.
    EXPECT_EQ(PlayerPrefs::GetInt("stat10", -1), 10);
    // The inner scope has ended by now, yet the outside count is still 0: ending a nested batch
    // commits nothing. It is 0 and not -1 because the table itself was committed when the store
    // was opened.
    EXPECT_EQ(RowsSeenFromOutside(_path), 0);
  }
  // The outer scope wrote stat0 to stat5 and the inner one stat6 to stat10; all 11 rows appear
  // together once the outer scope ends.
  EXPECT_EQ(RowsSeenFromOutside(_path), 11);

  // Outside a batch each write is committed on its own.
  PlayerPrefs::SetInt("single", 1);
  EXPECT_EQ(RowsSeenFromOutside(_path), 12);
}

// A Batch object can outlive the store it began on. Close commits what the batch had written, and
// the leftover object must have no hold over the store opened next.
TEST_F(PlayerPrefsTest, ClosingInsideABatchCommitsIt) {
  {
    PlayerPrefs::Batch batch;
    PlayerPrefs::SetInt("before-close", 1);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(_path));
    // This batch belonged to the closed store: the new one commits each write.
    PlayerPrefs::SetInt("after-reopen", 2);
    // Counts 2 while the batch object is still alive: one row committed by Close, one committed on
    // its own after the reopening.
    EXPECT_EQ(RowsSeenFromOutside(_path), 2);
  }
  // The old batch's destructor has just run against a store it does not belong to; this write
  // shows that single commits still work afterwards.
  PlayerPrefs::SetInt("later", 3);
  EXPECT_EQ(RowsSeenFromOutside(_path), 3);
}

TEST_F(PlayerPrefsTest, SaveMovesCommittedValuesIntoTheMainFile) {
  PlayerPrefs::SetInt("saved", 42);
  PlayerPrefs::Save();
  // A copy of the main file alone, without its write-ahead log.
  const std::string copy = _dir.File("copy.sqlite");
  // The copy is taken before Close, because SQLite checkpoints by itself when the last connection
  // closes, and that would hide a Save that did nothing.
  fs::copy_file(_path, copy);
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(copy));
  EXPECT_EQ(PlayerPrefs::GetInt("saved"), 42);
}

TEST_F(PlayerPrefsTest, CallsBeforeOpenUseTheDefaultPath) {
  // A plain Close would leave the store closed for good; the reset brings back the state in which
  // the first call opens the default path. That path is lazy.sqlite here, through the fixture's
  // DH_PREFS.
  PlayerPrefs::ResetForTests();
  EXPECT_FALSE(PlayerPrefs::IsOpen());
  PlayerPrefs::SetInt("lazy", 1);
  EXPECT_TRUE(PlayerPrefs::IsOpen());
  EXPECT_EQ(PlayerPrefs::Path(), _dir.File("lazy.sqlite"));
  EXPECT_EQ(RowsSeenFromOutside(_dir.File("lazy.sqlite")), 1);
}

TEST_F(PlayerPrefsTest, AfterCloseWritesFailUntilTheStoreIsOpenedAgain) {
  PlayerPrefs::SetInt("kept", 1);
  PlayerPrefs::Close();
  // The counter runs for the whole process and may already be above zero, so only its growth is
  // compared.
  const auto failures = PlayerPrefs::WriteFailures();
  PlayerPrefs::SetInt("lost", 2);
  {
    PlayerPrefs::Batch batch;
    EXPECT_FALSE(batch.Started());
    PlayerPrefs::SetString("lost too", "x");
  }
  EXPECT_FALSE(PlayerPrefs::IsOpen());
  // Two writes were refused, "lost" and "lost too". The batch that did not start adds nothing to
  // the count itself.
  EXPECT_EQ(PlayerPrefs::WriteFailures(), failures + 2);
  EXPECT_EQ(PlayerPrefs::GetInt("kept", -1), -1) << "a closed store reads nothing";
  EXPECT_FALSE(fs::exists(_dir.File("lazy.sqlite"))) << "no store was opened behind the caller's back";

  ASSERT_TRUE(PlayerPrefs::Open(_path));
  PlayerPrefs::SetInt("after", 3);
  EXPECT_EQ(PlayerPrefs::WriteFailures(), failures + 2);
  // Only "kept" and "after" are on disk: refused writes are dropped, not queued for the next Open.
  EXPECT_EQ(RowsSeenFromOutside(_path), 2);
  EXPECT_FALSE(PlayerPrefs::HasKey("lost"));
}

TEST_F(PlayerPrefsTest, ATryBatchGivesUpOnABusyStoreAndAWaitingOneStartsOnceItIsFree) {
  PlayerPrefs::SetInt("before", 1);
  {
    // A second connection holds the write lock until this block ends, so the Try batch meets a
    // busy store. In WAL mode readers are not blocked by a writer, which is why the read below
    // still works.
    WriteLockHolder other(_path);
    ASSERT_TRUE(other.held);
    LogCapture log;
    PlayerPrefs::Batch batch(PlayerPrefs::Lock::Try);
    EXPECT_FALSE(batch.Started());
    EXPECT_TRUE(log.Entries().empty()) << "a busy store is the caller's to report";
    EXPECT_EQ(PlayerPrefs::GetInt("before"), 1) << "reads go on while another connection writes";
  }
  PlayerPrefs::Batch batch(PlayerPrefs::Lock::Try);
  EXPECT_TRUE(batch.Started());
  // SQLite has no nested BEGIN, so an inner scope has to join the running transaction and must not
  // report itself as failed.
  PlayerPrefs::Batch nested(PlayerPrefs::Lock::Try);
  EXPECT_TRUE(nested.Started()) << "a nested scope shares the outer transaction";
}

// Checks the order of precedence: DH_PREFS first, then XDG_DATA_HOME, then HOME. Each block has
// its own overrides, and HOME points into the temporary folder so that the last case creates its
// folders there.
TEST(PlayerPrefsPathTest, DefaultPathFollowsTheEnvironment) {
  TempDir dir;
  const std::string home = dir.File("home");
  const std::string xdg = dir.File("xdg");
  ScopedEnv homeEnv("HOME", home.c_str());
  {
    ScopedEnv prefs("DH_PREFS", dir.File("chosen.sqlite").c_str());
    ScopedEnv data("XDG_DATA_HOME", xdg.c_str());
    EXPECT_EQ(PlayerPrefs::DefaultPath(), dir.File("chosen.sqlite"));
  }
  {
    ScopedEnv prefs("DH_PREFS", nullptr);
    ScopedEnv data("XDG_DATA_HOME", xdg.c_str());
    EXPECT_EQ(PlayerPrefs::DefaultPath(), xdg + "/deephaul/prefs.sqlite");
    // Nothing in the test creates this folder, so its presence shows that asking for the path
    // makes it.
    EXPECT_TRUE(fs::is_directory(xdg + "/deephaul"));
  }
  {
    ScopedEnv prefs("DH_PREFS", nullptr);
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(PlayerPrefs::DefaultPath(), home + "/.local/share/deephaul/prefs.sqlite");
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/deephaul"));
  }
}

TEST(PlayerPrefsPathTest, AnEarlierVersionsStoreIsMovedToTheNewPlaceWithItsLog) {
  TempDir dir;
  const std::string old = dir.File("old.sqlite");
  const std::string moved = dir.File("new.sqlite");
  ASSERT_TRUE(PlayerPrefs::Open(old));
  PlayerPrefs::SetInt("level", 7);
  PlayerPrefs::Close();
  // A log the last run left beside it (a killed process leaves one).
  std::ofstream(old + "-wal", std::ios::binary) << "log";
  // The clean Close above leaves no log of its own, so plain text files play that part. Committed
  // writes may exist only in the -wal file, so it must travel with the store; the -shm index can
  // be rebuilt from it.
  std::ofstream(old + "-shm", std::ios::binary) << "index";

  EXPECT_EQ(PlayerPrefs::AdoptOldStore(old, moved), moved);
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(old + "-wal"));
  EXPECT_FALSE(fs::exists(old + "-shm"));
  EXPECT_EQ(ReadBytes(moved + "-wal"), "log");
  fs::remove(moved + "-wal");
  ASSERT_TRUE(PlayerPrefs::Open(moved));
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 7) << "the player's progress came along";
  PlayerPrefs::Close();
}

TEST(PlayerPrefsPathTest, AStoreAtTheNewPlaceWinsAndAFailedMoveKeepsTheOldOne) {
  TempDir dir;
  EXPECT_EQ(PlayerPrefs::AdoptOldStore(dir.File("absent.sqlite"), dir.File("fresh.sqlite")), dir.File("fresh.sqlite"))
      << "no old store: the new place, nothing made there";
  EXPECT_FALSE(fs::exists(dir.File("fresh.sqlite")));

  // Plain text is enough for both files, since the test only has to recognise their bytes
  // afterwards.
  const std::string old = dir.File("old.sqlite");
  std::ofstream(old, std::ios::binary) << "old store";
  std::ofstream(dir.File("both.sqlite"), std::ios::binary) << "new store";
  struct Case {
    const char* name;
    std::string newPath;
    std::string expected;
  };
  const Case cases[] = {
      {"both exist", dir.File("both.sqlite"), dir.File("both.sqlite")},
      {"the new folder cannot be written", dir.File("no/such/folder/prefs.sqlite"), old},
  };
  // The old file must survive the first case for the second one to mean anything. There the
  // target's parent folder does not exist, the move fails, and the old path comes back so that the
  // caller opens the store where it is.
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(PlayerPrefs::AdoptOldStore(old, c.newPath), c.expected) << c.name;
    EXPECT_EQ(ReadBytes(old), "old store") << c.name << ": the old store is left as it was";
  }
  EXPECT_EQ(ReadBytes(dir.File("both.sqlite")), "new store");
}

// Builds a store of ours with enough entries to span several pages.
std::string BuildStoreBytes(const std::string& path) {
  // EXPECT is used because ASSERT cannot return from a function with a result. The 300 values of
  // 200 bytes make about 60,000 bytes, and Close brings them into the main file before it is read.
  EXPECT_TRUE(PlayerPrefs::Open(path));
  for (int i = 0; i < 300; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(200, 'v'));
  PlayerPrefs::Close();
  return ReadBytes(path);
}

TEST_F(PlayerPrefsTest, AFileThatIsNoStoreIsMovedAsideAndAFreshStoreStarts) {
  PlayerPrefs::Close();
  const std::string ours = BuildStoreBytes(_dir.File("template.sqlite"));
  // The damaged-page case cuts the bytes at 4096 and 8192, and substr throws when its start lies
  // beyond the end of the string.
  ASSERT_GT(ours.size(), 8192u);

  const std::string foreign = _dir.File("foreign.sqlite");
  {
    sqlite3* db = nullptr;
    sqlite3_open(foreign.c_str(), &db);
    // A perfectly valid SQLite database, but without our table: being readable by SQLite does not
    // make a file a store of ours.
    sqlite3_exec(db, "CREATE TABLE users(name TEXT); INSERT INTO users VALUES('ann');", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The cases go from bytes SQLite cannot read at all to a store of ours that is only partly
  // intact. The last keeps the first 4096 bytes, header included, and overwrites the next 4096, so
  // looking at the header alone would not reveal the damage.
  const Case cases[] = {
      {"garbage", std::string(5000, '\x5a')},
      {"text", "not a database at all\n"},
      {"foreign schema", ReadBytes(foreign)},
      {"truncated store", ours.substr(0, ours.size() / 2)},
      {"store with a damaged page", ours.substr(0, 4096) + std::string(4096, '\xff') + ours.substr(8192)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(_path);
    // The previous case's aside file has to go, or this one would be moved to the next free number
    // and the check of .corrupt-1 would read the wrong file.
    fs::remove(_path + ".corrupt-1");
    WriteBytes(_path, c.bytes);
    LogCapture log;
    // Starting over with a fresh store counts as a successful Open; the loss is told through the
    // error log only.
    ASSERT_TRUE(PlayerPrefs::Open(_path));
    EXPECT_TRUE(log.Contains(LogType::Error, _path));
    // The player's file is kept, byte for byte.
    EXPECT_EQ(ReadBytes(_path + ".corrupt-1"), c.bytes);
    EXPECT_FALSE(PlayerPrefs::HasKey("key1"));
    PlayerPrefs::SetInt("fresh", 1);
    // The replacement has to pass the same checks on its next opening, or it would be moved aside
    // in its turn.
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
    PlayerPrefs::Close();
  }
}

// The number in the aside name goes up when a name is taken: "first" becomes .corrupt-1, and
// "second" must not overwrite it, so it becomes .corrupt-2.
TEST_F(PlayerPrefsTest, EachDamagedFileGetsItsOwnAsideName) {
  PlayerPrefs::Close();
  WriteBytes(_path, "first");
  ASSERT_TRUE(PlayerPrefs::Open(_path));
  PlayerPrefs::Close();
  WriteBytes(_path, "second");
  ASSERT_TRUE(PlayerPrefs::Open(_path));
  EXPECT_EQ(ReadBytes(_path + ".corrupt-1"), "first");
  EXPECT_EQ(ReadBytes(_path + ".corrupt-2"), "second");
}

// SQLite takes a zero-byte file for a new, empty database, so it is used in place, with no error
// and nothing moved aside.
TEST_F(PlayerPrefsTest, AnEmptyFileIsAnEmptyStore) {
  PlayerPrefs::Close();
  WriteBytes(_path, "");
  LogCapture log;
  ASSERT_TRUE(PlayerPrefs::Open(_path));
  EXPECT_TRUE(log.OfType(LogType::Error).empty());
  EXPECT_FALSE(fs::exists(_path + ".corrupt-1"));
}

// A folder stands in for a path SQLite cannot open. Unlike a damaged file, it makes Open fail and
// must stay where it is.
TEST_F(PlayerPrefsTest, AStoreThatCannotBeOpenedIsReportedAndNothingIsMoved) {
  PlayerPrefs::Close();
  const std::string folder = _dir.File("a-folder");
  fs::create_directory(folder);
  LogCapture log;
  EXPECT_FALSE(PlayerPrefs::Open(folder));
  EXPECT_FALSE(PlayerPrefs::IsOpen());
  EXPECT_TRUE(log.Contains(LogType::Error, folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(folder + ".corrupt-1"));
  // The game carries on with defaults.
  PlayerPrefs::SetInt("x", 1);
  EXPECT_EQ(PlayerPrefs::GetInt("x", 5), 5);
  EXPECT_FALSE(PlayerPrefs::HasKey("x"));
}

// The child writes one value per key, then a batch of related values, and
// tells the parent after each commit; the parent kills it at an arbitrary
// moment and checks that the store holds everything reported as written.
[[noreturn]] void WriteUntilKilled(const std::string& path, int progressFd) {
  // The child leaves through _exit so that it does not run the exit handlers copied from the
  // parent test process. The codes 3 and 4 tell a failed open from a failed report.
  if (!PlayerPrefs::Open(path)) _exit(3);
  for (std::int32_t i = 1; i <= 1000000; ++i) {
    PlayerPrefs::SetInt("v" + std::to_string(i), i);
    {
      PlayerPrefs::Batch batch;
      PlayerPrefs::SetInt("batch_a", i);
      // The length follows from i, so the text can be checked against batch_a later: for i = 301
      // it is 1 character.
      PlayerPrefs::SetString("batch_text", std::string(static_cast<std::size_t>(i % 300), 't'));
      PlayerPrefs::SetInt("batch_b", i);
    }
    // Reported only after both the single write and the batch have committed, so a number the
    // parent has read stands for data the store must still hold.
    if (write(progressFd, &i, sizeof(i)) != sizeof(i)) _exit(4);
  }
  _exit(0);
}

TEST_F(PlayerPrefsTest, AKilledWriterLeavesAStoreWithEveryCommittedValue) {
  // The store is closed before the fork because an SQLite connection must not be carried into a
  // child process.
  PlayerPrefs::Close();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string path = _dir.File("killed-" + std::to_string(round) + ".sqlite");
    // The four rounds kill the writer after 40, 210, 380 and 550 reports, so the log is cut at
    // different lengths.
    const std::int32_t killAfter = 40 + round * 170;

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      WriteUntilKilled(path, fds[1]);
    }
    // With the parent's copy of the write end closed, read returns 0 if the child dies early;
    // otherwise the loop below would wait forever.
    close(fds[1]);
    std::int32_t reported = 0;
    while (reported < killAfter) {
      std::int32_t value = 0;
      ssize_t n = read(fds[0], &value, sizeof(value));
      if (n != static_cast<ssize_t>(sizeof(value))) break;
      reported = value;
    }
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, and its file locks with it, before the store is opened
    // here.
    waitpid(child, &status, 0);
    close(fds[0]);
    ASSERT_EQ(reported, killAfter) << "the writer stopped early";
    // A child that ended through _exit would not have tested a crash.
    ASSERT_TRUE(WIFSIGNALED(status));

    LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(path));
    EXPECT_TRUE(log.OfType(LogType::Error).empty());
    EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
    for (std::int32_t j = 1; j <= reported; ++j) ASSERT_EQ(PlayerPrefs::GetInt("v" + std::to_string(j), -1), j);
    // A batch is all or nothing.
    const std::int32_t a = PlayerPrefs::GetInt("batch_a", -1);
    // The child may have run on between its last report read here and the kill. With 40 reported
    // and 43 committed, batch_a is 43, and then batch_b must be 43 and the text 43 long.
    EXPECT_GE(a, reported);
    EXPECT_EQ(PlayerPrefs::GetInt("batch_b", -2), a);
    EXPECT_EQ(PlayerPrefs::GetString("batch_text").size(), static_cast<std::size_t>(a % 300));
    PlayerPrefs::Close();
  }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Gives the first column of the first row, or an empty string when the query fails. The checks
// below can therefore ask for "ok": a file that cannot be read never gives it.
std::string Pragma(const std::string& path, const char* pragma) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

// One byte of one key changed on disk: the rows are out of order, which the
// quick check does not look at, and a lookup of that key (or of its
// neighbours) misses, so the player's value would read as the default.
TEST_F(PlayerPrefsTest, AStoreWithADamagedKeyIsMovedAside) {
  for (int i = 0; i < 40; ++i) PlayerPrefs::SetLong("stat-" + std::to_string(100 + i), 1000 + i);
  // Closing brings the rows into the main file; while they are only in the write-ahead log, the
  // search below could miss them.
  PlayerPrefs::Close();
  std::string bytes = ReadBytes(_path);
  const std::string key = "stat-120";
  const auto at = bytes.rfind(key);
  ASSERT_NE(at, std::string::npos);
  // "stat-" fills offsets 0 to 4, so offset 5 is the first digit of "120".
  bytes[at + 5] = '9';  // "stat-920": after every other key, in the middle of the page
  WriteBytes(_path, bytes);
  // These two checks guard the test's own premise: the damage must slip past quick_check and be
  // found by integrity_check, so Open has to look further than the quick one.
  ASSERT_EQ(Pragma(_path, "PRAGMA quick_check"), "ok") << "the damage this test is about";
  ASSERT_NE(Pragma(_path, "PRAGMA integrity_check"), "ok");

  LogCapture log;
  ASSERT_TRUE(PlayerPrefs::Open(_path));
  const auto errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 1u) << "one clear line";
  EXPECT_NE(errors[0].message.find(_path), std::string::npos);
  EXPECT_NE(errors[0].message.find("moved it to " + _path + ".corrupt-1"), std::string::npos) << errors[0].message;
  EXPECT_EQ(ReadBytes(_path + ".corrupt-1"), bytes) << "the player's file is kept, byte for byte";
  // This key was not the damaged one, yet it is gone too: the new store starts empty, and nothing
  // is carried over from the file moved aside.
  EXPECT_FALSE(PlayerPrefs::HasKey("stat-100"));
}

TEST_F(PlayerPrefsTest, ABackgroundCheckpointMovesCommittedValuesIntoTheMainFile) {
  PlayerPrefs::CheckpointInBackground();  // nothing written yet: nothing to do, nothing said
  for (int i = 0; i < 200; ++i) PlayerPrefs::SetString("level-" + std::to_string(i), std::string(300, 'x'));
  // Makes sure there is a log to move; with an empty one the rest of the test would prove nothing.
  ASSERT_GT(fs::file_size(_path + "-wal"), 0u);
  LogCapture log;
  PlayerPrefs::CheckpointInBackground();
  PlayerPrefs::SetInt("written meanwhile", 7);  // the main connection is not held up
  // This request comes after the last write, so the checkpoint it causes covers that write even if
  // the first one had already gone past it.
  PlayerPrefs::CheckpointInBackground();       // asked again while it runs: done once more
  PlayerPrefs::WaitForCheckpoint();
  EXPECT_TRUE(log.Entries().empty());
  // The main file alone, without its write-ahead log, has every value.
  const std::string copy = _dir.File("copy.sqlite");
  // Copied after the wait and before Close, so the values can only have arrived through the
  // background checkpoint and not through the one SQLite makes on closing.
  fs::copy_file(_path, copy);
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(copy));
  EXPECT_EQ(PlayerPrefs::GetString("level-199").size(), 300u);
  EXPECT_EQ(PlayerPrefs::GetInt("written meanwhile"), 7);
}

TEST_F(PlayerPrefsTest, ABackgroundCheckpointOfAStoreMovedAwayIsReportedOnce) {
  PlayerPrefs::SetInt("a", 1);
  // Another file under the store's name is not created by the checkpoint.
  const std::string gone = _dir.File("gone/prefs.sqlite");
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(gone));
  // The open connection keeps its deleted files alive on a POSIX system, but the checkpoint opens
  // the store by its path with a connection of its own and finds nothing there.
  fs::remove_all(_dir.File("gone"));
  PlayerPrefs::CheckpointInBackground();
  // Capturing can begin after the request because the failure is logged by WaitForCheckpoint and
  // not by the background thread.
  LogCapture log;
  PlayerPrefs::WaitForCheckpoint();
  EXPECT_EQ(log.OfType(LogType::Warning).size(), 1u);
  EXPECT_FALSE(fs::exists(gone));
  PlayerPrefs::Close();
}

}  // namespace
}  // namespace engine
