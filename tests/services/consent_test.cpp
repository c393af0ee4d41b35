/*
 * Walks the simulated consent flow: settings fix how the user will answer, Update fetches the
 * requirement, and the form step then records the answer. Both steps are asynchronous, so each is
 * followed by an Advance of the manual scheduler, and their completions write "ok" or "error"
 * entries to an EventLog in order of arrival. The table test compares the end state for each
 * answer, while the flow tests cover repeated updates, a reset and delivery on the main thread.
 */
#include "platform/services/consent.h"

#include <gtest/gtest.h>

#include "tests/services/event_log.h"

namespace lw::services {
namespace {

using testing::EventLog;

// One row of the table: the first four fields are the setup, the rest is what must hold after both
// steps.
struct ConsentCase {
  const char* name;
  bool required;
  const char* answer;
  bool formLoadFails;
  std::string expected;  // update outcome, form outcome
  ConsentStatus status;
  bool canRequestAds;
  bool personalized;
};

class ConsentFixture : public ::testing::Test {
 protected:
  ~ConsentFixture() override { sim->Shutdown(); }

  std::shared_ptr<AdSimulation> sim = std::make_shared<AdSimulation>(TaskScheduler::Mode::Manual);
  std::shared_ptr<SimulatedMobileAds> ads = std::make_shared<SimulatedMobileAds>(sim);
  std::shared_ptr<SimulatedConsent> consent = std::make_shared<SimulatedConsent>(ads->delivery());
  EventLog events;

  // Makes a completion that logs "<what> ok" when there is no error and "<what> error" otherwise.
  // It keeps a pointer to the fixture, so it must not run after the fixture is gone.
  ConsentCompletion Record(std::string what) {
    return [this, what](std::optional<FormError> error) {
      events.Add(what + (error ? " error" : " ok"));
    };
  }
};

// Adds the table parameter to the shared fixture, so that the flow tests can use the same setup
// without a parameter.
class ConsentTest : public ConsentFixture, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(ConsentTest, UpdateThenFormEndsInTheUsersAnswer) {
  const ConsentCase& c = GetParam();
  ASSERT_TRUE(sim->settings().Set("consent.required", c.required));
  ASSERT_TRUE(sim->settings().Set("consent.userAnswer", c.answer));
  ASSERT_TRUE(sim->settings().Set("consent.formLoadFails", c.formLoadFails));
  // Before the first Update nothing is known, so requests are refused even in the row where
  // consent is not required.
  EXPECT_FALSE(consent->CanRequestAds());

  consent->Update({}, Record("update"));
  // The update has to finish before the form is asked for; the reset case further down shows the
  // form step failing without it.
  sim->scheduler().Advance(0.5);
  consent->LoadAndShowConsentFormIfRequired(Record("form"));
  sim->scheduler().Advance(0.5);

  EXPECT_EQ(events.Joined(), c.expected);
  // Completions run on the scheduler's worker by default. NoneOn is also false for an empty log,
  // so this cannot pass by hearing nothing.
  EXPECT_TRUE(events.NoneOn(std::this_thread::get_id()));
  EXPECT_EQ(consent->consentStatus(), c.status) << ToString(consent->consentStatus());
  EXPECT_EQ(consent->CanRequestAds(), c.canRequestAds);
  EXPECT_EQ(consent->personalizedAdsAllowed(), c.personalized);
}

// Declining still permits requests, only without personalisation, while dismissing the form leaves
// the status at Required and blocks them. In the last row the form would fail to load, yet the
// step reports ok because no form is needed.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConsentTest,
    ::testing::Values(ConsentCase{"accepted", true, "consent", false, "update ok,form ok",
                                  ConsentStatus::Obtained, true, true},
                      ConsentCase{"declined", true, "decline", false, "update ok,form ok",
                                  ConsentStatus::Obtained, true, false},
                      ConsentCase{"dismissed", true, "dismiss", false, "update ok,form ok",
                                  ConsentStatus::Required, false, false},
                      ConsentCase{"form fails to load", true, "consent", true,
                                  "update ok,form error", ConsentStatus::Required, false, false},
                      ConsentCase{"not required", false, "decline", true, "update ok,form ok",
                                  ConsentStatus::NotRequired, true, true}),
    [](const auto& p) {
      // GoogleTest allows only letters, digits and underscores in parameter names, so "form fails
      // to load" becomes "form_fails_to_load".
      std::string name = p.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

using ConsentFlowTest = ConsentFixture;

TEST_F(ConsentFlowTest, AnAnswerIsKeptAcrossUpdatesUntilReset) {
  consent->Update({}, nullptr);
  sim->scheduler().Advance(0.5);
  consent->LoadAndShowConsentFormIfRequired(nullptr);
  sim->scheduler().Advance(0.5);
  ASSERT_EQ(consent->consentStatus(), ConsentStatus::Obtained);

  consent->Update({true}, Record("update"));
  // Issued while the update is still pending. The answer is already stored, so this completes
  // without a form and its entry lands ahead of the update's.
  consent->LoadAndShowConsentFormIfRequired(Record("no form"));
  sim->scheduler().Advance(0.5);
  EXPECT_EQ(events.Joined(), "no form ok,update ok");
  EXPECT_EQ(consent->consentStatus(), ConsentStatus::Obtained);

  consent->Reset();
  EXPECT_FALSE(consent->CanRequestAds());
  consent->LoadAndShowConsentFormIfRequired(Record("before update"));
  // Advancing by zero runs what is already due, which is enough here: the refusal does not wait
  // for any load time.
  sim->scheduler().Advance(0.0);
  EXPECT_EQ(events.Joined(), "no form ok,update ok,before update error");
}

TEST_F(ConsentFlowTest, CompletionsFollowTheAdMobMainThreadOption) {
  ads->SetRaiseAdEventsOnMainThread(true);
  ASSERT_TRUE(sim->settings().Set("consent.updateFails", true));
  consent->Update({}, Record("update"));
  sim->scheduler().Advance(0.5);
  // The half second has produced the result, but it waits in the main thread's queue until Drain
  // runs it on this thread.
  EXPECT_EQ(events.size(), 0u);
  sim->mainThread().Drain();
  EXPECT_EQ(events.Joined(), "update error");
  EXPECT_TRUE(events.AllOn(std::this_thread::get_id()));
  // A failed update leaves the status where it started, not at Required or NotRequired.
  EXPECT_EQ(consent->consentStatus(), ConsentStatus::Unknown);
}

}  // namespace
}  // namespace lw::services
