/*
 * Turns a run's recording into bytes and back, keeps it in a file, and names the running build.
 * Encode and Decode go through the same fields in the same order; nothing in the bytes names a
 * field, so a change to one needs the same change to the other. Save writes what Encode gives, and
 * Load reads a file whole and leaves the checking to Decode. The settings are lines of text that
 * AddSetting appends to and Setting searches from the top.
 */
#include "engine/replay/replay_recording.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/replay/tape_codec.h"

namespace engine {

namespace {

// FNV-1a over 64-bit words in four lanes, so that the multiplications do not
// wait on each other: every window run hashes the whole program at start-up,
// and byte by byte that took a quarter of the time to the first frame.
[[maybe_unused]] std::uint64_t Fnv1a(std::istream& in) {
  constexpr std::uint64_t kPrime = 1099511628211ull;
  // The lanes start from different values, so the same word gives a different result in each.
  std::uint64_t lane[4] = {1469598103934665603ull, 1469598103934665603ull ^ 1, 1469598103934665603ull ^ 2,
                           1469598103934665603ull ^ 3};
  alignas(8) char buffer[1 << 16];
  std::uint64_t total = 0;
  while (in) {
    in.read(buffer, sizeof buffer);
    const auto n = static_cast<std::size_t>(in.gcount());
    total += n;
    std::size_t i = 0;
    // The buffer's size is a multiple of 32, so bytes are left over only after a short read, which
    // also ends the outer loop: a last read of 70 bytes makes two rounds and leaves 6 bytes to
    // lane 0.
    for (; i + 32 <= n; i += 32)
      for (int k = 0; k < 4; ++k) {
        std::uint64_t w = 0;
        std::memcpy(&w, buffer + i + k * 8, 8);
        lane[k] = (lane[k] ^ w) * kPrime;
      }
    for (; i < n; ++i) lane[0] = (lane[0] ^ static_cast<unsigned char>(buffer[i])) * kPrime;
  }
  std::uint64_t h = total;
  for (std::uint64_t l : lane) h = (h ^ l) * kPrime;
  return h;
}

std::string Compiler() {
#if defined(__clang__)
  return "clang " __clang_version__;
#elif defined(__GNUC__)
  return "gcc " __VERSION__;
#else
  return "unknown compiler";
#endif
}

}  // namespace

const std::string& ReplayRecording::ThisBuild() {
  static const std::string id = [] {
#ifdef __EMSCRIPTEN__
    // A page has no executable to read: its build stamps the hash of the
    // module into the page, which hands it over before main.
    const char* module = std::getenv("DH_BUILD_ID");
    return "wasm " + Compiler() + " " + (module && *module ? std::string(module, strnlen(module, 64)) : "0");
#else
    std::ifstream self("/proc/self/exe", std::ios::binary);
    char hash[32];
    // A program file that cannot be opened gives sixteen zeros here instead of an error.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(self ? Fnv1a(self) : 0));
    return Compiler() + " " + hash;
#endif
  }();
  return id;
}

std::string ReplayRecording::Setting(const std::string& key) const {
  std::istringstream lines(settings);
  // The '=' must follow the key at once, so "see" does not find "seed=5". The first match wins:
  // adding a key again does not change what is read.
  for (std::string line; std::getline(lines, line);)
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=')
      return line.substr(key.size() + 1);
  return {};
}

void ReplayRecording::AddSetting(const std::string& key, const std::string& value) {
  settings += key + "=" + value + "\n";
}

std::string ReplayRecording::Encode() const {
  std::string out = Magic;
  tape::PutString(out, buildId);
  tape::PutVarint(out, seed);
  tape::PutString(out, settings);
  tape::PutVarint(out, freshInstall ? 0 : 1);
  tape::PutString(out, storeFile);
  tape::PutString(out, storeWal);
  tape::PutVarint(out, static_cast<std::uint64_t>(frames));
  tape::PutString(out, events);
  return out;
}

bool ReplayRecording::Decode(const std::string& bytes, std::string& error) {
  const std::size_t magic = std::strlen(Magic);
  if (bytes.compare(0, magic, Magic) != 0) {
    error = "not a recording of this game";
    return false;
  }
  tape::Reader r(std::string_view(bytes).substr(magic));
  buildId = r.String();
  seed = static_cast<std::uint32_t>(r.Varint());
  settings = r.String();
  freshInstall = r.Varint() == 0;
  storeFile = r.String();
  storeWal = r.String();
  frames = static_cast<std::int64_t>(r.Varint());
  events = r.String();
  // The reader remembers a failure, so one check covers the fields above; bytes left over after
  // the last field are refused too. The fields are already overwritten by now, even when this
  // returns false.
  if (r.Failed() || !r.AtEnd()) {
    error = "the recording is cut short or damaged";
    return false;
  }
  return true;
}

bool ReplayRecording::Save(const std::string& path, std::string& error) const {
  std::string tmp = path + ".part";
  {
    // The block closes the stream before the rename, so that buffered bytes are written out first.
    // Until then a file already at the path is untouched.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    std::string bytes = Encode();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      error = "cannot write '" + path + "'";
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot write '" + path + "'";
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool ReplayRecording::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read '" + path + "'";
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return Decode(bytes.str(), error);
}

}  // namespace engine
