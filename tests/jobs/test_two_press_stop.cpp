/*
 * Checks which part of a map run each press of the stop button ends. TwoPressStop sets one of two
 * flags it is given, choosing by the phase last passed to follow_phase and by whether the run has
 * several queries. A run has to begin with start, which clears both flags and goes back to the
 * collecting phase.
 */
#include "jobs/two_press_stop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ft {
namespace {

struct PressCase {
  const char* name;
  bool several_queries;
  const char* phase;
  std::vector<StoppedPhase> presses;  // what each press in turn is expected to stop
};

TEST(TwoPressStop, APressStopsTheRunningPhaseAndWithSeveralQueriesTheCollectionFirst) {
  // With several searches a press while extracting first stops the collection, and a second one is
  // needed to stop the extraction. With one search the first press already stops the extraction.
  const std::vector<PressCase> cases = {
      {"one search while collecting", false, "collecting", {StoppedPhase::collection, StoppedPhase::collection}},
      {"one search while extracting", false, "extracting", {StoppedPhase::extraction}},
      {"several searches while collecting", true, "collecting", {StoppedPhase::collection, StoppedPhase::collection}},
      {"several searches while extracting", true, "extracting", {StoppedPhase::collection, StoppedPhase::extraction}},
  };
  for (const PressCase& test_case : cases) {
    StopFlag collection_stop;
    StopFlag extraction_stop;
    TwoPressStop stop(collection_stop, extraction_stop);
    stop.start(test_case.several_queries);
    stop.follow_phase(test_case.phase);
    for (const StoppedPhase expected : test_case.presses) EXPECT_EQ(stop.press(), expected) << test_case.name;
    // Looking at the first and last press is enough, because in these cases a collection stop
    // comes first and an extraction stop last.
    EXPECT_EQ(collection_stop.is_set(), test_case.presses.front() == StoppedPhase::collection) << test_case.name;
    EXPECT_EQ(extraction_stop.is_set(), test_case.presses.back() == StoppedPhase::extraction) << test_case.name;
  }
}

TEST(TwoPressStop, ACollectionStoppedEarlierLetsTheExtractionBeStoppedOnceItBegins) {
  StopFlag collection_stop;
  StopFlag extraction_stop;
  TwoPressStop stop(collection_stop, extraction_stop);
  stop.start(false);
  stop.follow_phase("collecting");
  EXPECT_EQ(stop.press(), StoppedPhase::collection);
  stop.follow_phase("extracting");
  EXPECT_EQ(stop.press(), StoppedPhase::extraction);
  EXPECT_TRUE(collection_stop.is_set());
  EXPECT_TRUE(extraction_stop.is_set());
}

TEST(TwoPressStop, StartClearsTheStopsOfTheRunBefore) {
  StopFlag collection_stop;
  StopFlag extraction_stop;
  TwoPressStop stop(collection_stop, extraction_stop);
  stop.start(true);
  stop.follow_phase("extracting");
  stop.press();
  stop.stop_extraction();
  ASSERT_TRUE(stop.any_stop_pressed());

  // No phase follows this start, so the press below also shows that "extracting" was forgotten;
  // had it been kept, a run with one search would stop its extraction.
  stop.start(false);
  EXPECT_FALSE(collection_stop.is_set());
  EXPECT_FALSE(extraction_stop.is_set());
  EXPECT_EQ(stop.press(), StoppedPhase::collection) << "a new run begins collecting";
}

}  // namespace
}  // namespace ft
