/*
 * Pins down how settings parsed from a server's JSON are laid over a local copy: switches follow
 * the server even when it leaves them out, while texts and the version number change only when the
 * server gives a usable value. A second test lists the texts the parser refuses outright.
 */
#include "services/hq/vtx_hq_game_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(VtxHqGameSettingsTest, TheServersCopyOverlaysFlagsAlwaysAndTextsAndVersionOnlyWhenGiven) {
  vtx::VtxHqGameSettings local("local-store-id", /*legacy*/ true, /*subscription*/ true, /*persistent*/ true);
  local.minClientVersion = 1.5f;
  local.adjustGiftEvent = "gift";
  auto server = vtx::VtxHqGameSettings::FromJson(R"({"trackProgress":true,"minClientVersion":0,"adjustFirstOpenEvent":"fo"})");
  ASSERT_TRUE(server);
  local.CopyFrom(*server);
  EXPECT_FALSE(local.LegacyMarketingEnabled()) << "an absent flag reads as false";
  EXPECT_FALSE(local.SubscriptionEnabled());
  EXPECT_TRUE(local.TrackProgress());
  EXPECT_TRUE(local.PersistentProgressEnabled()) << "never copied";
  EXPECT_FLOAT_EQ(local.MinClientVersion(), 1.5f) << "a server minimum of 0 keeps the local one";
  EXPECT_EQ(local.AppStoreId(), "local-store-id");
  EXPECT_EQ(local.AdjustGiftEventToken(), "gift");
  EXPECT_EQ(local.AdjustFirstOpenEventToken(), "fo");

  // The second overlay lands on the copy already merged above, so it shows that a non-zero version
  // and a given text do replace values the first one kept.
  auto raised = vtx::VtxHqGameSettings::FromJson(R"({"minClientVersion":2.25,"appStoreId":"123"})");
  local.CopyFrom(*raised);
  EXPECT_FLOAT_EQ(local.MinClientVersion(), 2.25f);
  EXPECT_EQ(local.AppStoreId(), "123");
}

TEST(VtxHqGameSettingsTest, TextThatIsNoObjectOrHasWrongTypesIsRefused) {
  for (const char* text : {"", "[]", "7", R"({"trackProgress":"yes"})", R"({"minClientVersion":"1.0"})",
                           R"({"appStoreId":5})", "{broken"})
    EXPECT_FALSE(vtx::VtxHqGameSettings::FromJson(text)) << text;
  // Neither an unknown key nor a null text makes the parse fail.
  EXPECT_TRUE(vtx::VtxHqGameSettings::FromJson(R"({"unknownKey":[1],"appStoreId":null})"));
}

}  // namespace
