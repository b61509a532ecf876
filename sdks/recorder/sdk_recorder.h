#pragma once
// SdkRecorder: what every outside-SDK stand-in shares. The real SDKs cannot
// run on the desktop, so each stand-in keeps the calls it was asked to make,
// in order, for tests to read, and writes each as one JSON line to the file
// named by --sdk-log, so a tester sees every event the game would hand to an
// outside service.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sdk {

// The owner of each stand-in (stand_in.h): the current world.
template <class T>
struct StandIn;

struct SdkCall {
  std::string Sdk;
  std::string Method;
  nlohmann::json Args;
};

class SdkRecorder {
 public:
  // Appends every later call of every stand-in to the file; an empty path
  // stops writing. False (and nothing written) when the file cannot be opened.
  static bool SetLogFile(const std::string& path);
  static const std::string& LogFile();
  // Every stand-in's calls, in the order they were made.
  static const std::vector<SdkCall>& AllCalls() { return _allCalls; }
  static void ResetAll();

  const std::string& Name() const { return _name; }
  // This stand-in's calls, in order.
  const std::vector<SdkCall>& Calls() const { return _calls; }
  std::vector<std::string> Methods() const;
  void ClearCalls() { _calls.clear(); }

 protected:
  explicit SdkRecorder(std::string name);
  ~SdkRecorder();
  SdkRecorder(const SdkRecorder&) = delete;
  SdkRecorder& operator=(const SdkRecorder&) = delete;

  void Record(const std::string& method, nlohmann::json args = nlohmann::json::object());
  // Runs an answer of the SDK on the main thread, in the frame of the current
  // world once `delaySeconds` of its real time have passed (where platform
  // events arrive); it is dropped if that world ends first. False when no
  // world is current: the answer can never come.
  static bool Deliver(float delaySeconds, std::function<void()> answer);

 private:
  template <class T>
  friend struct StandIn;

  std::string _name;
  std::vector<SdkCall> _calls;

  static inline std::vector<SdkCall> _allCalls;
  static inline std::vector<SdkRecorder*> _recorders;
};

}  // namespace sdk
