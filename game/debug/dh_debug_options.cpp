/*
 * Puts the game's own options on the debug console, through one shared container that ties each
 * option's name to a getter, a setter or an action. It keeps no values itself: reads and writes go
 * to the player's stats, HQ's configuration or the current scene. A setter writes first and then
 * raises both change events, so a listener that reads back sees the new value. Deleting the stored
 * data and changing the A/B test end in the same routine, which clears the preferences and asks
 * the world to quit. OnStartup must run before the registry can find any of these options.
 */
#include "game/debug/dh_debug_options.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "framework/stats/jenkins_buffer.h"
#include "framework/stats/player_data.h"
#include "game/leaderboard/leaderboard_table_element.h"
#include "game/screens/game_over_panel.h"
#include "services/analytics/vtx_analytics_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_config.h"
#include "services/hq/vtx_hq_reporting.h"

namespace game {
namespace {

using engine::CategoryAttribute;
using engine::DebugOption;
using engine::DisplayNameAttribute;
using engine::IncrementAttribute;
using engine::NumberRangeAttribute;
using engine::SortAttribute;

// Clamps instead of casting, since a plain cast would wrap: 3000000000 becomes 2147483647 here and
// not a negative number.
int ToInt(long long v) {
  return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Works on its own copy of the text. The search goes on behind the inserted piece, so a
// replacement that contains the searched character is not replaced again without end.
std::string Replace(std::string text, char from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, 1, to);
  return text;
}

}  // namespace

// Made on first use and kept until the program ends, so the lambdas in Options() and the HQ
// callback can hold a plain this.
DhDebugOptions& DhDebugOptions::Current() {
  static DhDebugOptions current;
  return current;
}

// Hands over the address only; the registry works with this one object.
void DhDebugOptions::OnStartup() { engine::DebugOptionsRegistry::AddContainer(&Current()); }

// Tells both kinds of listener of the same change, the game's own event first and the standard one
// second.
void DhDebugOptions::OnPropertyChanged(const std::string& propertyName) {
  PropertyChanged.Raise(this, propertyName);
  PropertyChangedEvent.Raise(this, engine::PropertyChangedEventArgs{propertyName});
}

std::string DhDebugOptions::ItemName() const { return std::string(vtx::JenkinsBuffer::ItemName); }
std::string DhDebugOptions::BuildNumber() const { return std::string(vtx::JenkinsBuffer::BuildNumber); }
std::string DhDebugOptions::BuildParameters() const {
  // The parameters are one comma-separated text; with a line break for each comma, "A: 1,B: 2"
  // shows on two lines.
  return Replace(std::string(vtx::JenkinsBuffer::BuildParameters), ',', "\n");
}

std::string DhDebugOptions::PlayerId() const {
  // An id of 0 stands for "HQ has given none yet" and is shown as text, so nobody mistakes it for
  // a real player.
  std::int64_t id = vtx::VtxHq::PlayerId();
  return id == 0 ? "Not Initialized yet." : std::to_string(id);
}

std::string DhDebugOptions::ConnectedServer() const { return std::string("HQ") + " : " + vtx::VtxHq::VtxHqTrackerUrl(); }

int DhDebugOptions::Level() const { return vtx::PlayerData::Instance().PlayerLevel(); }
// Applies no limit of its own; the range of 1 to 9999 is attached to the option in Options(), and
// a direct caller goes past it.
void DhDebugOptions::SetLevel(int value) {
  vtx::PlayerData::Instance().SetPlayerLevel(value);
  OnPropertyChanged("Level");
}

void DhDebugOptions::IncreaseMoney() {
  // In 64 bits: near the top the sum would overflow the stat's int; the stat
  // keeps it at its maximum instead.
  long long money = static_cast<long long>(vtx::PlayerData::Instance().CurrencyAmount()) + MoneyStep;
  // Raises no change event: money is offered as an action here, not as an option with a value to
  // refresh.
  vtx::PlayerData::Instance().SetCurrencyAmount(ToInt(money));
}

// There is no configuration until HQ has started, and 0 is shown meanwhile.
int DhDebugOptions::AbTestId() const { return vtx::VtxHq::Config() ? vtx::VtxHq::Config()->AbTestId : 0; }
void DhDebugOptions::SetAbTestId(int value) {
  // Without a configuration there is nowhere to put the value, so it is dropped with a warning and
  // no change event is raised.
  if (!vtx::VtxHq::Config()) {
    _log.Warning("HQ has not started; the A/B test id stays 0", "AbTestId");
    return;
  }
  // Changes only the configuration in memory; HQ hears of it when UpdateAbTest sends it.
  vtx::VtxHq::Config()->AbTestId = value;
  OnPropertyChanged("AbTestId");
}

int DhDebugOptions::AbTestGroup() const { return vtx::VtxHq::Config() ? vtx::VtxHq::Config()->AbTestGroup : 0; }
void DhDebugOptions::SetAbTestGroup(int value) {
  if (!vtx::VtxHq::Config()) {
    _log.Warning("HQ has not started; the A/B test group stays 0", "AbTestGroup");
    return;
  }
  vtx::VtxHq::Config()->AbTestGroup = value;
  OnPropertyChanged("AbTestGroup");
}

void DhDebugOptions::UpdateAbTest() { SendAbTest(AbTestId(), AbTestGroup()); }
// Clearing is an update with id and group 0. The values in the local configuration are left as
// they are.
void DhDebugOptions::ClearAbTest() { SendAbTest(0, 0); }

void DhDebugOptions::SendAbTest(int id, int group) {
  vtx::VtxHqReporting* reporting = vtx::VtxHq::Reporting();
  // Both are needed: the reporting object to send with, and a finished start of HQ. Stopping here
  // leaves the stored data untouched.
  if (!reporting || !vtx::VtxHq::IsInitialized()) {
    _log.Error("HQ is not initialized; the A/B test is not changed", "UpdateAbTest");
    return;
  }
  reporting->UpdateAbTestAttributes(id, group, [this](bool success) {
    // The data is deleted only once HQ has confirmed, so a failed request does not cost the
    // player's progress for a test that was never changed.
    if (!success) {
      _log.Error("HQ did not take the A/B test; nothing is deleted", "UpdateAbTest");
      return;
    }
    DeleteEverythingAndQuit();
  });
}

void DhDebugOptions::SendStringAndIntParameter() {
  // The ordered type writes keys in the order they were added, which keeps the text of the event
  // the same from call to call.
  nlohmann::ordered_json parameters;
  parameters["TestKey1"] = "TestValue1";
  parameters["TestKey2"] = 33;
  // nullopt means the event has no number of its own; the 33 travels among the parameters.
  vtx::VtxAnalyticsController::Report("Test Event 1", std::nullopt, parameters);
}

void DhDebugOptions::SendOnlyStringParameter() {
  nlohmann::ordered_json parameters;
  parameters["TestKey1"] = "TestValue1";
  parameters["TestKey2"] = "TestValue2";
  vtx::VtxAnalyticsController::Report("Test Event 2", std::nullopt, parameters);
}

std::string DhDebugOptions::LeagueData() const {
  engine::World* world = engine::World::Current();
  // The panel is in the scene whether or not it is open.
  GameOverPanel* panel = world ? world->FindObjectOfType<GameOverPanel>(true) : nullptr;
  // No world, no panel and no table all end in empty text, so the option can be shown in a scene
  // without a leaderboard.
  if (!panel) return {};
  std::string text;
  LeaderboardTableElement* table = panel->GetLeaderboardTableElement();
  if (!table) return text;
  // Each league starts and ends with a line break, which leaves a blank line between two of them.
  for (const auto& league : table->LeagueDatas()) {
    text += "\nLeague Name: " + league.LeagueName;
    text += "\nTotal Competitors: " + std::to_string(league.PlayerCount);
    text += "\nMin Progress: " + std::to_string(league.MINProgressAmount);
    text += "\nMax Progress: " + std::to_string(league.MAXProgressAmount) + "\n";
  }
  return text;
}

int DhDebugOptions::League() const { return vtx::PlayerData::Instance().LeaderboardLeagueIndex(); }
// As with the level, the limits of 0 to 4 belong to the option and not to this setter.
void DhDebugOptions::SetLeague(int value) {
  vtx::PlayerData::Instance().SetLeaderboardLeagueIndex(value);
  OnPropertyChanged("League");
}

int DhDebugOptions::PositionInTheLeague() const { return vtx::PlayerData::Instance().LeaderboardPosition(); }
void DhDebugOptions::SetPositionInTheLeague(int value) {
  vtx::PlayerData::Instance().SetLeaderboardPosition(value);
  OnPropertyChanged("PositionInTheLeague");
}

void DhDebugOptions::ClearStoredPreferences() { DeleteEverythingAndQuit(); }

void DhDebugOptions::DeleteEverythingAndQuit() {
  // Deleted now, and again as the store closes after the quit's own saves.
  engine::PlayerPrefs::DeleteAllOnClose();
  // Only asks for the quit. With no current world the deletion still stands and nothing else
  // happens.
  if (engine::World* world = engine::World::Current()) world->RequestQuit();
}

// The first argument is the key by which the registry and the tests find an option, so changing it
// breaks them, while the display name is free to change. Sort numbers start again at 0 in each
// category. Numbers arrive as 64 bits and pass through ToInt before the setter. The ranges include
// both ends: a 9 entered for League is stored as 4, and a 0 for the position as 1.
std::vector<DebugOption> DhDebugOptions::Options() {
  const CategoryAttribute build{"Build"}, cheats{"Cheats"}, ab{"A/B Test"}, analytics{"Analytics"},
      league{"Leaderboard"}, storage{"Storage"};
  return {
      DebugOption::Text("ItemName", [this] { return ItemName(); }).With(build).With(DisplayNameAttribute{"Item Name"}).With(SortAttribute{0}),
      DebugOption::Text("BuildNumber", [this] { return BuildNumber(); }).With(build).With(DisplayNameAttribute{"Build Number"}).With(SortAttribute{1}),
      DebugOption::Text("BuildParameters", [this] { return BuildParameters(); }).With(build).With(DisplayNameAttribute{"Build Parameters"}).With(SortAttribute{2}),
      DebugOption::Text("PlayerId", [this] { return PlayerId(); }).With(build).With(DisplayNameAttribute{"Player Id"}).With(SortAttribute{3}),
      DebugOption::Text("ConnectedServer", [this] { return ConnectedServer(); }).With(build).With(DisplayNameAttribute{"Connected Server"}).With(SortAttribute{4}),
      DebugOption::Int("Level", [this] { return Level(); }, [this](long long v) { SetLevel(ToInt(v)); })
          .With(cheats).With(DisplayNameAttribute{"Level"}).With(IncrementAttribute{1}).With(NumberRangeAttribute{1, 9999}).With(SortAttribute{0}),
      DebugOption::Action("IncreaseMoney", [this] { IncreaseMoney(); }).With(cheats).With(DisplayNameAttribute{"Increase Money +10K"}).With(SortAttribute{1}),
      DebugOption::Int("AbTestId", [this] { return AbTestId(); }, [this](long long v) { SetAbTestId(ToInt(v)); })
          .With(ab).With(DisplayNameAttribute{"A/B Test Id"}).With(IncrementAttribute{1}).With(NumberRangeAttribute{0, 9999}).With(SortAttribute{0}),
      DebugOption::Int("AbTestGroup", [this] { return AbTestGroup(); }, [this](long long v) { SetAbTestGroup(ToInt(v)); })
          .With(ab).With(DisplayNameAttribute{"A/B Test Group"}).With(IncrementAttribute{1}).With(NumberRangeAttribute{0, 99}).With(SortAttribute{1}),
      DebugOption::Action("UpdateAbTest", [this] { UpdateAbTest(); }).With(ab).With(DisplayNameAttribute{"Update A/B Test (clears data, quits)"}).With(SortAttribute{2}),
      DebugOption::Action("ClearAbTest", [this] { ClearAbTest(); }).With(ab).With(DisplayNameAttribute{"Clear A/B Test (clears data, quits)"}).With(SortAttribute{3}),
      DebugOption::Action("SendStringAndIntParameter", [this] { SendStringAndIntParameter(); }).With(analytics).With(DisplayNameAttribute{"Send \"Test Event 1\""}).With(SortAttribute{0}),
      DebugOption::Action("SendOnlyStringParameter", [this] { SendOnlyStringParameter(); }).With(analytics).With(DisplayNameAttribute{"Send \"Test Event 2\""}).With(SortAttribute{1}),
      DebugOption::Text("LeagueData", [this] { return LeagueData(); }).With(league).With(DisplayNameAttribute{"League Data"}).With(SortAttribute{0}),
      DebugOption::Int("League", [this] { return League(); }, [this](long long v) { SetLeague(ToInt(v)); })
          .With(league).With(DisplayNameAttribute{"League"}).With(IncrementAttribute{1}).With(NumberRangeAttribute{0, 4}).With(SortAttribute{1}),
      DebugOption::Int("PositionInTheLeague", [this] { return PositionInTheLeague(); }, [this](long long v) { SetPositionInTheLeague(ToInt(v)); })
          .With(league).With(DisplayNameAttribute{"Position In The League"}).With(IncrementAttribute{1}).With(NumberRangeAttribute{1, 200}).With(SortAttribute{2}),
      DebugOption::Action("ClearStoredPreferences", [this] { ClearStoredPreferences(); }).With(storage).With(DisplayNameAttribute{"Delete Stored Data And Quit"}).With(SortAttribute{0}),
  };
}

}  // namespace game
