// The viewer's own command line: a number it cannot use is one error and
// exit status 2, before any file is read.
#include "engine/viewer/model_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The model file named here need not exist: the options are parsed before loading, so a bad number
// ends the run first. Had the load been tried and failed, the status would be 1.
TEST(ModelViewerOptionsTest, NumbersPastTheirRangeAreOneErrorAndStatusTwo) {
  // The values fail for different reasons: inf and 1e9 exceed one second, nan fails every
  // comparison, 1e300 is past the frame limit, 2.5 is not whole and -1 is negative.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"--dt", "inf"}, {"--dt", "1e9"}, {"--dt", "nan"}, {"--frames", "1e300"}, {"--frames", "2.5"}, {"--frames", "-1"},
  };
  for (const auto& [option, value] : bad) {
    SCOPED_TRACE(option + " " + value);
    std::vector<std::string> args = {"deephaul", "--view-model", "no-such-model.gltf", option, value};
    std::vector<char*> argv;
    // The pointers borrow the strings' buffers, so args must not change from here on.
    for (auto& a : args) argv.push_back(a.data());
    ASSERT_TRUE(engine::ModelViewer::Requested(static_cast<int>(argv.size()), argv.data()));
    ::testing::internal::CaptureStderr();
    const int status = engine::ModelViewer::Main(static_cast<int>(argv.size()), argv.data());
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find(option), std::string::npos) << errors;
    EXPECT_EQ(errors.find("no-such-model"), std::string::npos) << "the file is not read: " << errors;
  }
}

}  // namespace
