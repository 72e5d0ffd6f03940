// The counts read from a job's progress lines, the elapsed and time-left texts, and the bar text
// that a running job's timer keeps up to date, against a clock moved by hand.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <optional>

#include "ui/job_progress_line.h"
#include "ui/job_time_text.h"
#include "ui/job_timer.h"

namespace ft {
namespace {

using namespace std::chrono_literals;

// The lead-in must open the line in the same letter case, and the counts must end the line or be
// followed by a colon. "Processing 1/1: Acme: Plumbing 2/3" therefore gives 1 of 1, and the later
// 2/3 inside a business name is not taken for a count.
TEST(ItemCountAfter, ReadsTheCountsOfAJobsOwnProgressLines) {
  struct Case {
    const char* line;
    const char* lead_in;
    std::optional<std::pair<std::size_t, std::size_t>> expected;
  };
  const Case cases[] = {
      {"Extracting 3/10", "Extracting ", std::pair<std::size_t, std::size_t>{3, 10}},
      {"Scanning 24/300: https://acme.example/", "Scanning ", std::pair<std::size_t, std::size_t>{24, 300}},
      {"Processing 1/1: Acme: Plumbing 2/3", "Processing ", std::pair<std::size_t, std::size_t>{1, 1}},
      {"Extracting 999999999/999999999", "Extracting ", std::pair<std::size_t, std::size_t>{999999999, 999999999}},
      {"Extracting 0/10", "Extracting ", std::nullopt},   // counted from 1
      {"Extracting 11/10", "Extracting ", std::nullopt},  // beyond the total
      {"Extracting 3/10 listings", "Extracting ", std::nullopt},
      {"Extracting 3 of 10", "Extracting ", std::nullopt},
      {"Extracting /10", "Extracting ", std::nullopt},
      {"Extracting 3/", "Extracting ", std::nullopt},
      {"Extracting 1234567890/1234567890", "Extracting ", std::nullopt},  // more digits than a count has
      {"Found listing 3", "Extracting ", std::nullopt},
      {"Saved: Extracting 3/10", "Extracting ", std::nullopt},
      {"extracting 3/10", "Extracting ", std::nullopt},
      {"", "Extracting ", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto count = item_count_after(c.line, c.lead_in);
    // Whether a count exists is asserted before either value is used, so the expected pair below
    // is dereferenced only where it is set.
    ASSERT_EQ(count.has_value(), c.expected.has_value()) << c.line;
    if (count) {
      EXPECT_EQ(std::make_pair(count->current, count->total), *c.expected) << c.line;
    }
  }
}

TEST(CellCountOf, ReadsOnlyTheLineOfACellSearched) {
  const auto cells = cell_count_of("Cell 3/7 (40.712800,-74.006000 zoom 14): 57 listings");
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(std::make_pair(cells->current, cells->total), (std::pair<std::size_t, std::size_t>{3, 7}));
  // The shared beginning "Cell 3/7" is not enough: a failure, a split and a bare count all begin
  // so, and only the line with the coordinates and zoom counts as a cell searched.
  for (const char* other : {"Cell 3/7 failed: net::ERR_CONNECTION_REFUSED at http://127.0.0.1:9/ (again)",
                            "Cell 3/7 may hold more listings than one view shows: split into 4 cells at zoom 15.",
                            "Cell 8/7 (1.000000,2.000000 zoom 14): 1 listing", "Saved: Cell 3/7 (x)", "Cell 3/7"}) {
    EXPECT_FALSE(cell_count_of(other).has_value()) << other;
  }
}

TEST(JobTimeText, ElapsedAndTimeLeftRead) {
  // Minutes carry no leading zero until hours appear: 3723 s is 1 h, 2 min and 3 s, hence
  // "1:02:03".
  EXPECT_EQ(elapsed_text(0s), "0:00");
  EXPECT_EQ(elapsed_text(7s), "0:07");
  EXPECT_EQ(elapsed_text(72s), "1:12");
  EXPECT_EQ(elapsed_text(3599s), "59:59");
  EXPECT_EQ(elapsed_text(3723s), "1:02:03");
  EXPECT_EQ(elapsed_text(-5s), "0:00");  // a clock set back never shows negative time

  // From one minute up the time is rounded to the nearest minute: 828 s is 13.8 min and reads 14,
  // 3569 s is 59.5 min less a second and reads 59. Below 60 s no number is given, so 59 s does not
  // become 1 min.
  EXPECT_EQ(time_left_text(0s), "less than a minute left");
  EXPECT_EQ(time_left_text(59s), "less than a minute left");
  EXPECT_EQ(time_left_text(60s), "about 1 min left");
  EXPECT_EQ(time_left_text(828s), "about 14 min left");
  EXPECT_EQ(time_left_text(3569s), "about 59 min left");
  EXPECT_EQ(time_left_text(7500s), "about 2 h 5 min left");
}

TEST(JobTimeText, TheEstimateWaitsForAFewItemsAndEndsWithTheLast) {
  // 72 s over 24 items is 3 s each, so the 276 items left need 828 s, which reads as 14 min.
  EXPECT_EQ(elapsed_and_estimate_text(24, 300, 72s), "1:12 elapsed \u00B7 about 14 min left");
  EXPECT_EQ(elapsed_and_estimate_text(ITEMS_BEFORE_ESTIMATE - 1, 300, 72s), "1:12 elapsed");
  // With a total of 4 there is work left to estimate only while ITEMS_BEFORE_ESTIMATE is below 4;
  // raising the constant that far needs a larger total here.
  EXPECT_EQ(elapsed_and_estimate_text(ITEMS_BEFORE_ESTIMATE, 4, 30s), "0:30 elapsed \u00B7 less than a minute left");
  EXPECT_EQ(elapsed_and_estimate_text(300, 300, 72s), "1:12 elapsed");
  // A total of zero leaves nothing to divide by or to estimate, so only the elapsed time is shown.
  EXPECT_EQ(elapsed_and_estimate_text(0, 0, 5s), "0:05 elapsed");
}

// Stands still until advance() is called, so the expected texts do not depend on how fast the test
// runs. The function from clock() reads this object through its pointer, so the object must
// outlive each timer that holds it.
class ManualClock {
 public:
  JobClock clock() {
    return [this] { return now_; };
  }
  void advance(std::chrono::seconds by) { now_ += by; }

 private:
  // Starting 1000 hours in shows that the timer subtracts its start time; a reading taken from the
  // clock's zero would appear as 1000 hours.
  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::time_point(1000h);
};

TEST(JobTimer, ShowsTheRunningTimeAndCountOnTheBarAndThePercentageAfterTheEnd) {
  ManualClock clock;
  QProgressBar bar;
  bar.setRange(0, 100);
  bar.setValue(0);
  // Declared after the bar and the clock, the timer is destroyed before both of them.
  JobTimer timer(&bar, clock.clock());

  timer.start();
  EXPECT_EQ(bar.text(), "0:00 elapsed");
  clock.advance(72s);
  timer.show_items("24/300", 24, 300, true);
  EXPECT_EQ(bar.text(), "24/300 \u00B7 1:12 elapsed \u00B7 about 14 min left");
  // The label is shown as given and the done count is passed separately: 2 items are finished
  // while the third is in hand.
  timer.show_items("Extracting 3 of 10", 2, 10, false);
  EXPECT_EQ(bar.text(), "Extracting 3 of 10 \u00B7 1:12 elapsed");

  // The elapsed time moves on by itself while the job waits on one item.
  clock.advance(60s);
  // Moving the clock changes no text by itself. The wait runs the event loop so that the timer can
  // tick and write the new time, 72 s plus 60 s.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar.text() == "Extracting 3 of 10 \u00B7 2:12 elapsed"; }, 10'000))
      << bar.text().toStdString();

  bar.setValue(100);
  timer.stop();
  // Stopping hands the text back to the bar's own percentage, here the value of 100 set just
  // before.
  EXPECT_EQ(bar.text(), "100%");
  // A late line does not bring the time back; the next start counts from zero.
  timer.show_items("9/10", 9, 10, true);
  EXPECT_EQ(bar.text(), "100%");
  timer.start();
  // The clock now stands 132 s past the first start, so "0:00" shows that a new start time was
  // taken.
  EXPECT_EQ(bar.text(), "0:00 elapsed");
}

}  // namespace
}  // namespace ft
