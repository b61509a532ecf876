// The shared test scaffolding on its own: a child whose outputs are large,
// one that is killed mid-run, the HQ address every child starts with, and a
// scripted peer fed a request in pieces, stalled and given up on, and an
// event raised in its owner's place.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/core/event.h"
#include "tests/support/child_process.h"
#include "tests/support/event_test_access.h"
#include "tests/support/loopback.h"
#include "tests/support/scripted_http_peer.h"

namespace {

using testsupport::ProcessOptions;
using testsupport::RunProcess;

// The script is a single argument to sh -c, so pipes, redirections and variables in it are handled
// by the child's shell, not by RunProcess.
ProcessOptions Shell(const std::string& script) {
  ProcessOptions options;
  options.args = {"/bin/sh", "-c", script};
  return options;
}

TEST(ChildProcessTest, ReadsBothOutputsAsTheyComeAndTheInput) {
  // A megabyte on standard error before a word on standard output: read one
  // after the other, the child would block on a full pipe for ever.
  auto run = RunProcess(Shell("head -c 1048576 /dev/zero | tr '\\0' x >&2; cat; echo done"));
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_EQ(run.errors.size(), 1048576u);
  // The input is empty, so cat meets end of file at once and adds nothing before "done".
  EXPECT_EQ(run.out, "done\n");

  ProcessOptions echo = Shell("cat; exit 3");
  echo.input = "one\ntwo\n";
  auto echoed = RunProcess(echo);
  // A code other than 0 shows that the child's own exit status comes through, not a default.
  EXPECT_EQ(echoed.ExitCode(), 3);
  EXPECT_EQ(echoed.lines, (std::vector<std::string>{"one\n", "two\n"}));
}

TEST(ChildProcessTest, AKillAfterSomeLinesStopsItAndKeepsWhatItPrinted) {
  ProcessOptions endless = Shell("i=0; while :; do echo line $i; i=$((i+1)); done");
  // The loop has no end of its own, so RunProcess returns here just because the kill closes the
  // child's pipes.
  endless.killAfterLines = 5;
  auto run = RunProcess(endless);
  EXPECT_EQ(run.ExitCode(), 128 + SIGKILL);
  ASSERT_GE(run.lines.size(), 5u);
  EXPECT_EQ(run.lines[4], "line 4\n");
}

TEST(ChildProcessTest, AChildReachesNoHqButOneItIsGiven) {
  const char* suite = std::getenv("DH_SETTING_HQ_BASE_URL");
  std::string saved = suite ? suite : "";
  // The suite may have set this variable, and Exec would keep that value. Removing it lets the
  // child show the default; the saved value is put back at the end because later tests share this
  // process.
  unsetenv("DH_SETTING_HQ_BASE_URL");
  // ${GONE-unset} prints "unset" just when the variable does not exist, so a variable left empty
  // instead of removed would fail the comparison.
  ProcessOptions print = Shell("echo \"$DH_SETTING_HQ_BASE_URL|$OTHER|${GONE-unset}\"; pwd");
  print.env["OTHER"] = "set";
  print.env["GONE"] = std::nullopt;
  print.workingDir = "/";
  // Set in the parent so that there is something for the nullopt entry to remove in the child.
  setenv("GONE", "x", 1);
  auto run = RunProcess(print);
  unsetenv("GONE");
  EXPECT_EQ(run.out, std::string(testsupport::kNoHqUrl) + "|set|unset\n/\n");
  EXPECT_EQ(std::string(testsupport::kNoHqUrl).find(":8787"), std::string::npos);

  // First a value inherited from the parent has to beat the default, then a value in options.env
  // has to beat the inherited one.
  setenv("DH_SETTING_HQ_BASE_URL", "http://127.0.0.1:9/own", 1);
  EXPECT_EQ(RunProcess(Shell("echo $DH_SETTING_HQ_BASE_URL")).out, "http://127.0.0.1:9/own\n");
  print.env["DH_SETTING_HQ_BASE_URL"] = "http://127.0.0.1:7/mine";
  // The expected address is 23 characters long; the rest of the output is the other variables and
  // the directory.
  EXPECT_EQ(RunProcess(print).out.substr(0, 23), "http://127.0.0.1:7/mine");
  if (suite)
    setenv("DH_SETTING_HQ_BASE_URL", saved.c_str(), 1);
  else
    unsetenv("DH_SETTING_HQ_BASE_URL");
}

// Returns before the peer has accepted: the system completes the connection in the listen queue,
// so one thread can connect first and call Step afterwards.
int Connect(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return s;
}

// Blocks until the other side closes, so call it once the peer has answered and closed; a stalled
// connection would hang the test.
std::string ReadAll(int fd) {
  std::string text;
  char buf[1024];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

TEST(ScriptedHttpPeerTest, AnswersARequestOnlyOnceItIsWhole) {
  int answered = 0;
  testsupport::ScriptedHttpPeer peer([&](const std::string&) {
    ++answered;
    return testsupport::ScriptedHttpPeer::Answer(201, "made", "X-Test: 1\r\n");
  });
  // This probe connects and leaves without a request, so it is first in the peer's queue. Step has
  // to discard it before it can reach the real client below.
  EXPECT_TRUE(testsupport::CanConnect(peer.Port()));
  int client = Connect(peer.Port());
  std::string head = "POST /hq/op HTTP/1.1\r\nHost: x\r\nContent-Length: 7\r\n\r\n";
  ASSERT_EQ(write(client, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  // Content-Length promises 7 bytes and 3 are sent here; the 4 written later complete "a=1&b=2".
  ASSERT_EQ(write(client, "a=1", 3), 3);
  // Many Steps rather than one, since the probe takes a turn too; the count bounds the loop, so a
  // peer that makes no progress fails the test instead of hanging it.
  for (int i = 0; i < 50; ++i) peer.Step();
  EXPECT_EQ(answered, 0) << "four bytes of the body are still to come";
  ASSERT_EQ(write(client, "&b=2", 4), 4);
  for (int i = 0; i < 50 && answered == 0; ++i) peer.Step();
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(peer.LastBody, "a=1&b=2");
  ASSERT_EQ(peer.Requests.size(), 1u);
  std::string answer = ReadAll(client);
  close(client);
  EXPECT_EQ(answer.substr(0, 13), "HTTP/1.1 201 ");
  EXPECT_NE(answer.find("X-Test: 1\r\n"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.size() - 4), "made");
}

TEST(ScriptedHttpPeerTest, AStalledConnectionEndsWhenTheClientGivesUp) {
  bool stall = true;
  testsupport::ScriptedHttpPeer peer([&](const std::string&) {
    return stall ? std::string() : testsupport::ScriptedHttpPeer::Answer(200, "ok");
  });
  const std::string request = "GET / HTTP/1.1\r\n\r\n";
  int first = Connect(peer.Port());
  ASSERT_EQ(write(first, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  for (int i = 0; i < 50 && !peer.Stalling(); ++i) peer.Step();
  EXPECT_TRUE(peer.Stalling());
  // Closing makes the peer's next read return 0, and with the request already answered that ends
  // the connection and the stall.
  close(first);
  for (int i = 0; i < 50 && peer.Stalling(); ++i) peer.Step();
  EXPECT_FALSE(peer.Stalling());

  stall = false;
  int second = Connect(peer.Port());
  ASSERT_EQ(write(second, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // Requests still holds the stalled request, so the second one brings the size to 2.
  for (int i = 0; i < 50 && peer.Requests.size() < 2; ++i) peer.Step();
  EXPECT_EQ(peer.Requests.size(), 2u);
  EXPECT_EQ(ReadAll(second).substr(0, 12), "HTTP/1.1 200");
  close(second);
}

}  // namespace

namespace {

// An owner whose event the test raises in its place.
struct Announcer {
  engine::OwnedEvent<Announcer, int> Said;
  static inline engine::StaticEvent<Announcer, int> Shouted;
};

TEST(EventTestAccessTest, RaisesAndClearsAnOwnedEventInItsOwnersPlace) {
  Announcer announcer;
  int heard = 0;
  auto said = announcer.Said.Subscribe([&](int v) { heard += v; });
  // The factor 10 keeps the two events apart in one sum: 2 from Said and 10 * 3 from Shouted make
  // 32, and a missed or doubled call would give another total.
  auto shouted = Announcer::Shouted.Subscribe([&](int v) { heard += 10 * v; });
  engine::EventTestAccess::Raise(announcer.Said, 2);
  engine::EventTestAccess::Raise(Announcer::Shouted, 3);
  EXPECT_EQ(heard, 32);
  engine::EventTestAccess::Clear(announcer.Said);
  EXPECT_FALSE(announcer.Said.HasListeners());
  // The static event outlives this test, so its listener, which captures the local heard by
  // reference, must be gone before the test returns.
  engine::StaticEvents::ClearAll();
  EXPECT_FALSE(Announcer::Shouted.HasListeners());
}

}  // namespace
