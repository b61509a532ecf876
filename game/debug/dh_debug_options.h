#pragma once
// DhDebugOptions: what testers see and change on the debug console's options
// page: the build stamp and the backend, level and money cheats, A/B test
// overrides, test analytics events and the leaderboard's state. One instance
// (Current()), registered with the console's options registry when the
// console starts (OnStartup). Every setter tells of the change through
// OnPropertyChanged: its own PropertyChanged event (the object and the
// property's name) and the standard property-changed event.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/debug_ui/debug_options.h"
#include "framework/runtime/vtx_log.h"

namespace game {

class DhDebugOptions : public engine::DebugOptionsContainer, public engine::INotifyPropertyChanged {
 public:
  static constexpr int MoneyStep = 10000;

  static DhDebugOptions& Current();
  // Registers Current() with the console; called as the console starts.
  static void OnStartup();

  engine::OwnedEvent<DhDebugOptions, DhDebugOptions*, const std::string&> PropertyChanged;

  std::string ItemName() const;
  std::string BuildNumber() const;
  std::string BuildParameters() const;
  std::string PlayerId() const;
  std::string ConnectedServer() const;

  int Level() const;
  void SetLevel(int value);
  void IncreaseMoney();

  int AbTestId() const;
  void SetAbTestId(int value);
  int AbTestGroup() const;
  void SetAbTestGroup(int value);
  // Tells HQ of the group; once HQ has it, every stored preference is
  // deleted and the game quits, so the next start is a fresh install in it.
  void UpdateAbTest();
  void ClearAbTest();

  void SendStringAndIntParameter();
  void SendOnlyStringParameter();

  std::string LeagueData() const;
  int League() const;
  void SetLeague(int value);
  int PositionInTheLeague() const;
  void SetPositionInTheLeague(int value);

  void ClearStoredPreferences();

  std::vector<engine::DebugOption> Options() override;

 protected:
  void OnPropertyChanged(const std::string& propertyName);

 private:
  DhDebugOptions() = default;
  void SendAbTest(int id, int group);
  static void DeleteEverythingAndQuit();

  vtx::VtxLog _log{"DhDebugOptions", vtx::DebugLevels::Info};
};

}  // namespace game
