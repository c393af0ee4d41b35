/*
 * Checks LinkEvent by registering lambdas that write into a local vector, invoking the event and
 * comparing what was heard. Add hands out the id that Remove later needs, Invoke calls the
 * listeners in the order they were added, and ForEach lets a visitor end the round early.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/link_event.h"

namespace lw {
namespace {

TEST(LinkEvent, EveryListenerHearsAndEachGoesByItsOwnId) {
  LinkEvent<void(int)> event;
  std::vector<std::string> heard;
  const auto first = event.Add([&](int v) { heard.push_back("first " + std::to_string(v)); });
  const auto second = event.Add([&](int v) { heard.push_back("second " + std::to_string(v)); });
  event.Invoke(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1"}));

  EXPECT_TRUE(event.Remove(first));
  EXPECT_FALSE(event.Remove(first)) << "an id is removed once";
  EXPECT_FALSE(event.Remove(LinkEvent<void(int)>::kNoListener));
  heard.clear();
  event.Invoke(2);
  EXPECT_EQ(heard, (std::vector<std::string>{"second 2"}));
  EXPECT_TRUE(event.Remove(second));
  EXPECT_TRUE(event.empty());
  event.Invoke(3);  // nobody listens: nothing happens
  EXPECT_EQ(heard.size(), 1u);
  // A null callable is refused with kNoListener and leaves the event empty.
  EXPECT_EQ(event.Add(nullptr), LinkEvent<void(int)>::kNoListener);
  EXPECT_TRUE(event.empty());
}

TEST(LinkEvent, ListenersMayAddAndRemoveListenersWhileCalled) {
  LinkEvent<void()> event;
  std::vector<std::string> heard;
  // Both ids exist before Add because the listener captures them by reference and reads them only
  // at Invoke, after the assignments.
  LinkEvent<void()>::ListenerId self = 0;
  LinkEvent<void()>::ListenerId later = 0;
  self = event.Add([&] {
    heard.push_back("once");
    event.Remove(self);
    event.Remove(later);  // not called in this round: it has not been yet
    // A listener added mid-round waits for the next Invoke, so round one hears only "once".
    event.Add([&] { heard.push_back("added"); });
  });
  later = event.Add([&] { heard.push_back("later"); });
  event.Invoke();
  EXPECT_EQ(heard, (std::vector<std::string>{"once"}));
  event.Invoke();
  EXPECT_EQ(heard, (std::vector<std::string>{"once", "added"}));
}

TEST(LinkEvent, ForEachStopsWhereTheVisitSaysAndSeesEachAnswer) {
  LinkEvent<bool(int)> event;
  std::vector<int> asked;
  for (int i = 0; i < 3; ++i) {
    event.Add([&asked, i](int v) {
      asked.push_back(i);
      return i == v;
    });
  }
  struct Case {
    int value;
    std::vector<int> asked;
  };
  // For 1, listener 0 answers false and the visit goes on, then listener 1 answers true and ends
  // it.
  for (const Case& c : {Case{0, {0}}, Case{1, {0, 1}}, Case{7, {0, 1, 2}}}) {
    asked.clear();
    event.ForEach([](bool took) { return !took; }, c.value);
    EXPECT_EQ(asked, c.asked) << c.value;
  }
}

}  // namespace
}  // namespace lw
