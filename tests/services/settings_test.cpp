/*
 * Checks SimulationSettings as values laid over built-in defaults: a JSON file or a Set call with
 * a dotted path changes single values, and Format and Consent read them back as typed structs. Bad
 * input through either way in must be reported and logged, and must leave the values as they were,
 * which the tests confirm by comparing the whole JSON tree with the defaults. The last test covers
 * the seeded draw that decides a partial fill.
 */
#include "platform/services/simulation_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "tests/services/event_log.h"

namespace lw::services {
namespace {

namespace fs = std::filesystem;

// A real content file, not one written by the test, so editing its delays, fill or consent values
// can fail the first test.
const fs::path kContentFile = fs::path(LW_SERVICES_CONTENT_DIR) / "ads" / "simulation.json";

TEST(SimulationSettings, ContentFileReadsCleanlyAndFillsEverythingWithinTheUsualDelays) {
  std::vector<std::string> errors;
  const auto settings = SimulationSettings::FromFile(kContentFile, errors);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  const std::pair<AdNetwork, AdFormat> formats[] = {
      {AdNetwork::AdMob, AdFormat::Banner},
      {AdNetwork::AdMob, AdFormat::Interstitial},
      {AdNetwork::AdMob, AdFormat::Rewarded},
      {AdNetwork::AdMob, AdFormat::AppOpen},
      {AdNetwork::AdMob, AdFormat::RewardedInterstitial},
      {AdNetwork::IronSource, AdFormat::Banner},
      {AdNetwork::IronSource, AdFormat::Rewarded},
      {AdNetwork::IronSource, AdFormat::Interstitial},
      {AdNetwork::UnityAds, AdFormat::Rewarded},
      {AdNetwork::UnityAds, AdFormat::Interstitial}};
  for (const auto& [network, format] : formats) {
    const FormatSettings f = settings.Format(network, format);
    SCOPED_TRACE(std::string(SettingsKey(network)) + "." + std::string(SettingsKey(format)));
    EXPECT_EQ(f.fill, 1.0);
    EXPECT_GE(f.loadDelaySeconds, 0.5);
    EXPECT_LE(f.loadDelaySeconds, 1.5);
    EXPECT_FALSE(f.showFails);
  }
  EXPECT_TRUE(settings.Consent().required);
  EXPECT_EQ(settings.Consent().userAnswer, ConsentAnswer::Consent);
}

TEST(SimulationSettings, FileOverridesOnlyTheKeysItNames) {
  testing::TempFiles files;
  const auto path = files.Write("override.json", R"({
    "admob": {"rewarded": {"fill": false, "closeAfterSeconds": 3}},
    "consent": {"userAnswer": "decline"}
  })");
  std::vector<std::string> errors;
  const auto settings = SimulationSettings::FromFile(path, errors);
  EXPECT_TRUE(errors.empty());
  // The file gives a boolean here: false is accepted for fill and reads back as 0.0.
  EXPECT_EQ(settings.Format(AdNetwork::AdMob, AdFormat::Rewarded).fill, 0.0);
  EXPECT_EQ(settings.Format(AdNetwork::AdMob, AdFormat::Rewarded).closeAfterSeconds, 3.0);
  // Objects are merged key by key: naming "rewarded" leaves "interstitial" alone, just as naming
  // only userAnswer leaves consent.required at true.
  EXPECT_EQ(settings.Format(AdNetwork::AdMob, AdFormat::Interstitial).fill, 1.0);
  EXPECT_EQ(settings.Consent().userAnswer, ConsentAnswer::Decline);
  EXPECT_TRUE(settings.Consent().required);
}

TEST(SimulationSettings, UnreadableOrMalformedFileLogsAnErrorAndKeepsTheDefaults) {
  testing::TempFiles files;
  // Each case fails in its own way: cut-off text, valid JSON with the wrong root, a number beyond
  // the range of a double, 100000 nested arrays that could exhaust the stack of a recursive
  // reader, and no file at all.
  const struct {
    const char* name;
    fs::path path;
  } cases[] = {
      {"not JSON", files.Write("broken.json", R"({"admob": {"rewarded": {"fill": fal)")},
      {"not an object", files.Write("array.json", "[1, 2]")},
      {"number too large for any type",
       files.Write("huge.json", R"({"admob": {"rewarded": {"fill": 1e999}}})")},
      {"nested too deep", files.Write("deep.json", R"({"admob": )" + std::string(100000, '[') +
                                                       std::string(100000, ']') + "}")},
      {"missing", testing::UniqueTempPath("does_not_exist.json")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture;
    std::vector<std::string> errors;
    const auto settings = SimulationSettings::FromFile(c.path, errors);
    // One bad file gives one error, not one for each key it failed to supply.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "simulation settings"));
    EXPECT_EQ(settings.ToJson(), SimulationSettings::Defaults());
  }
}

TEST(SimulationSettings, BadValuesAreReportedAndKeepTheirPreviousValue) {
  // Covers wrong types, values out of range, an unknown key, and writes that would replace a whole
  // group of settings. Some sit just past a limit: 4294967296 is 2^32, one more than the largest
  // seed, and 18446744073709551615 is 2^64 - 1, which a signed 64-bit integer cannot hold.
  // Conversion is not symmetric: fill takes a boolean, but showFails refuses the number 1.
  const struct {
    const char* path;
    nlohmann::json value;
  } cases[] = {
      {"admob.rewarded.fill", 1.5},
      {"admob.rewarded.fill", "yes"},
      {"admob.rewarded.loadDelaySeconds", -1},
      {"admob.rewarded.showFails", 1},
      {"admob.rewarded.valueMicros", 2.5},
      // Past what the clients can turn into whole numbers or clock ticks.
      {"admob.rewarded.valueMicros", 1e300},
      {"admob.rewarded.valueMicros", 18446744073709551615u},
      {"admob.rewarded.closeAfterSeconds", 1e300},
      {"admob.rewarded.closeButtonAfterSeconds", 86400.5},
      {"admob.initDelaySeconds", 1e20},
      {"admob.rewarded.rewardAmount", 1e300},
      {"seed", 4294967296},
      {"seed", 1e300},
      {"consent.userAnswer", "maybe"},
      {"admob.rewarded.noSuchKey", true},
      {"admob.rewarded", true},
      {"admob", nlohmann::json::object({{"units", "x"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.value.dump());
    // Fresh for each case, so that the comparison with the defaults shows the effect of this one
    // call.
    SimulationSettings settings;
    LogCapture capture;
    std::string error;
    EXPECT_FALSE(settings.Set(c.path, c.value, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_EQ(settings.ToJson(), SimulationSettings::Defaults());
  }
}

TEST(SimulationSettings, TheLargestAcceptedValuesStillConvert) {
  SimulationSettings settings;
  // The accepted side of the limits above: 2^32 - 1 is the last seed that passes.
  ASSERT_TRUE(settings.Set("seed", 4294967295u));
  // Given as a floating-point number but read back as an integer. 1e15 is below 2^53, so the
  // conversion is exact.
  ASSERT_TRUE(settings.Set("admob.rewarded.valueMicros", 1e15));
  ASSERT_TRUE(settings.Set("admob.rewarded.closeAfterSeconds", 86400));
  ASSERT_TRUE(settings.Set("admob.rewarded.rewardAmount", 1e9));
  const FormatSettings f = settings.Format(AdNetwork::AdMob, AdFormat::Rewarded);
  EXPECT_EQ(f.valueMicros, 1000000000000000);
  EXPECT_EQ(f.closeAfterSeconds, 86400.0);
  EXPECT_EQ(f.rewardAmount, 1e9);
}

TEST(SimulationSettings, RunTimeChangesReachTheTypedView) {
  SimulationSettings settings;
  ASSERT_TRUE(settings.Set("ironsource.interstitial.showFails", true));
  ASSERT_TRUE(settings.Set("admob.rewarded.fill", 0.25));
  ASSERT_TRUE(settings.Set("consent.required", false));
  EXPECT_TRUE(settings.Format(AdNetwork::IronSource, AdFormat::Interstitial).showFails);
  EXPECT_EQ(settings.Format(AdNetwork::AdMob, AdFormat::Rewarded).fill, 0.25);
  EXPECT_FALSE(settings.Consent().required);
  // Get returns the stored JSON value, so the untyped and the typed view must agree after a
  // change.
  EXPECT_EQ(settings.Get("admob.rewarded.fill"), 0.25);
}

TEST(SimulationSettings, PartialFillDrawsTheSameSequenceForTheSameSeed) {
  // Builds new settings on each call, so the second run starts again from the seed and does not
  // continue the first sequence.
  auto draw = [](int seed) {
    SimulationSettings settings;
    settings.Set("seed", seed);
    settings.Set("admob.interstitial.fill", 0.5);
    std::string out;
    for (int i = 0; i < 32; ++i) {
      out += settings.RollFill(AdNetwork::AdMob, AdFormat::Interstitial) ? '1' : '0';
    }
    return out;
  };
  const std::string first = draw(7);
  EXPECT_EQ(first, draw(7));
  // A roll that always gave the same answer would pass the comparison above, so both outcomes must
  // appear among the 32 draws. With the seed fixed, this does not vary by chance from run to run.
  EXPECT_NE(first.find('1'), std::string::npos);
  EXPECT_NE(first.find('0'), std::string::npos);
}

}  // namespace
}  // namespace lw::services
