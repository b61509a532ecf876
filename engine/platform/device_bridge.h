#pragma once
// The bridge to the Android runtime, as the desktop build has it: Java
// classes and objects are names, and every call through them is recorded so
// that tests can see exactly what the game asked of the device. The one call
// the game depends on, the secure-settings lookup of the device id, is
// answered with a stable id of this machine and user.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class JavaObject {
 public:
  JavaObject() = default;  // null
  bool IsNull() const { return _name.empty(); }
  // Where the object came from, e.g. "com.studio.engine.Player.currentActivity".
  const std::string& Name() const { return _name; }

  JavaObject Call(std::string_view method) const;
  std::string CallString(std::string_view method) const;

 private:
  friend class JavaClass;
  explicit JavaObject(std::string name) : _name(std::move(name)) {}
  std::string _name;
};

using JavaArgument = std::variant<std::string, JavaObject>;

class JavaClass {
 public:
  explicit JavaClass(std::string name) : _name(std::move(name)) {}
  const std::string& Name() const { return _name; }

  JavaObject GetStatic(std::string_view field) const;
  std::string CallStaticString(std::string_view method, const std::vector<JavaArgument>& arguments) const;

 private:
  std::string _name;
};

struct BridgeCall {
  enum class Kind { GetStatic, Call, CallStatic };
  Kind kind;
  std::string target;  // a class name, or the name of the object called
  std::string member;
  std::vector<std::string> arguments;  // strings as given, objects by name, null as "null"

  bool operator==(const BridgeCall&) const = default;
};

class DeviceBridge {
 public:
  // The engine's player class, whose static "currentActivity" is the game's activity.
  static constexpr const char* kPlayerClass = "com.studio.engine.Player";

  static const std::vector<BridgeCall>& Calls();
  static void ClearCalls();

  // The id the desktop answers for the secure-settings "android_id".
  static std::string DesktopDeviceId();
  static void SetDeviceIdOverride(std::optional<std::string> id);
  // 16 lower-case hex digits of a hash of the machine's id and the user.
  static std::string DeviceIdFor(std::string_view machineId, std::uint32_t uid);

  // Opens a link with the system's URL handler (SDL_OpenURL: the activity's
  // intent on the phone, the default browser on the desktop, a new tab that
  // cannot reach back into the page in the browser); the call is recorded
  // like any other. Only http and https links are handed on; anything else
  // is refused with a warning. On the desktop the "url_opener" setting names
  // a program to use instead, given the link as its single argument, started
  // directly and never through a shell. False when the link was refused or
  // could not be handed on.
  static bool OpenURL(const std::string& url);
  // Whether OpenURL may hand a link to the desktop at all. Off until the
  // game's window turns it on, so tests and headless runs only record.
  static void SetLaunchesUrls(bool launches);
  static bool LaunchesUrls();
  // The links OpenURL accepted, in order (handed on, or only recorded while
  // launching is off).
  static const std::vector<std::string>& OpenedUrls();
  // True for an absolute http or https link without blanks or control
  // characters: what the desktop opener is ever given.
  static bool IsOpenableUrl(std::string_view url);
  // Waits for the opener processes started so far (tests).
  static void WaitForLaunches();

 private:
  friend class JavaObject;
  friend class JavaClass;
  static void Record(BridgeCall call);
};

}  // namespace engine
