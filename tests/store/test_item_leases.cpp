#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "store/item_leases.h"
#include "store/run_queue.h"
#include "store_backends.h"

namespace ft {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using namespace std::chrono_literals;

constexpr std::array<RunKind, 1> WEBSITES{RunKind::website_scan};
constexpr std::array<RunKind, 1> MAPS{RunKind::maps};

class ItemLeasesTest : public ::testing::TestWithParam<std::string> {
 protected:
  // A run written as the jobs write one; handed to the workers with its items' hosts unless
  // `hosts` is empty.
  std::int64_t new_run(RunKind kind, std::vector<std::string> items, const std::vector<std::string>& hosts) {
    const std::int64_t run = queue().create_run({kind, R"({"file":"/lists/a.txt"})", "{}", "", std::move(items)});
    if (!hosts.empty()) leases().queue_run(run, hosts);
    return run;
  }
  const RunQueue& queue() const { return database->run_queue(); }
  const ItemLeases& leases() const { return database->item_leases(); }
  std::string claimed(const std::string& worker, std::span<const RunKind> kinds = WEBSITES,
                      std::chrono::seconds lease = 60s) {
    const auto claim = leases().claim(worker, kinds, lease);
    return claim ? claim->item.item : "nothing";
  }

  std::unique_ptr<test::BackendStore> store = test::make_backend_store(GetParam());
  std::unique_ptr<Database> database = store->open();
};

TEST_P(ItemLeasesTest, ClaimsTakeQueuedItemsInOrderOfTheKindsAskedAndOneItemPerHostAtATime) {
  const std::int64_t run =
      new_run(RunKind::website_scan,
              {"https://a.example/1", "https://a.example/2", "https://b.example/1", "https://b.example/2"},
              {"a.example:443", "a.example:443", "b.example:443", "b.example:443"});
  // A run being done locally, never handed to workers, and a map run.
  new_run(RunKind::website_scan, {"https://local.example/"}, {});
  new_run(RunKind::maps, {R"({"keyword":"cafes","location":"Leeds"})"}, {""});
  EXPECT_EQ(queue().find_run(run)->state, "queued");

  const auto first = leases().claim("w1", WEBSITES, 60s);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->item.item, "https://a.example/1");
  EXPECT_EQ(first->run_id, run);
  EXPECT_EQ(first->kind, "website_scan");
  EXPECT_EQ(first->host, "a.example:443");
  EXPECT_FALSE(first->host_pause);
  // a.example is in hand: the next free host's item comes first.
  const auto second = leases().claim("w2", WEBSITES, 60s);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->item.item, "https://b.example/1");
  EXPECT_EQ(claimed("w3"), "nothing");
  EXPECT_EQ(leases().load(WEBSITES).pending, 4);
  EXPECT_EQ(leases().load(WEBSITES).in_flight, 2);
  EXPECT_EQ(leases().in_flight(run), 2);
  EXPECT_EQ(claimed("w3", MAPS), R"({"keyword":"cafes","location":"Leeds"})");

  // A finished item frees its host after the pause it leaves: none for a.example, a minute for b.
  ASSERT_TRUE(queue().finish_scan_item(first->item, {"https://a.example/1", "", "", "", "", "No contacts found"},
                                       {false, "nothing_found", ""}));
  leases().release(*first, "w1", 0ms);
  ASSERT_TRUE(queue().finish_scan_item(second->item, {"https://b.example/1", "", "", "", "", "No contacts found"},
                                       {false, "nothing_found", ""}));
  leases().release(*second, "w2", 60000ms);
  const auto third = leases().claim("w1", WEBSITES, 60s);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->item.item, "https://a.example/2");
  EXPECT_EQ(third->host_pause, 0ms);
  EXPECT_EQ(claimed("w2"), "nothing");
  EXPECT_EQ(leases().load(WEBSITES).pending, 2);
}

TEST_P(ItemLeasesTest, ALeaseThatRunsOutCountsItsTryAndTheThirdLostTryFailsTheItem) {
  const std::int64_t run = new_run(RunKind::website_scan, {"https://a.example/"}, {"a.example:443"});
  // Leases of no length run out at once: each claim finds the one before it lost.
  std::vector<std::int64_t> attempts_seen;
  for (const char* worker : {"w1", "w2", "w3", "w4"}) {
    std::this_thread::sleep_for(5ms);
    const auto claim = leases().claim(worker, WEBSITES, 0s);
    if (claim) attempts_seen.push_back(claim->item.attempts);
  }
  EXPECT_THAT(attempts_seen, ElementsAre(0, 1, 2));

  const auto summary = queue().find_run(run);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->failed, 1);
  EXPECT_EQ(summary->pending, 0);
  EXPECT_EQ(summary->state, "finished");
  EXPECT_THAT(summary->account, ElementsAre(Pair(std::string(LOST_ITEM_OUTCOME), 1)));
  EXPECT_EQ(leases().load(WEBSITES).pending, 0);
}

TEST_P(ItemLeasesTest, ARenewedLeaseKeepsTheItemAndAGivenBackItemGoesToTheNextWorkerUncounted) {
  const std::int64_t run = new_run(RunKind::website_scan, {"https://a.example/"}, {"a.example:443"});
  const auto first = leases().claim("w1", WEBSITES, 1s);
  ASSERT_TRUE(first);
  EXPECT_TRUE(leases().renew(*first, "w1", 60s));
  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ(claimed("w2"), "nothing");

  leases().give_back(*first, "w1");
  const auto second = leases().claim("w2", WEBSITES, 60s);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->item.attempts, 0);
  // No longer the first worker's: its lease cannot be renewed.
  EXPECT_FALSE(leases().renew(*first, "w1", 60s));

  // A result lands once, whichever worker finishes first.
  const ScanRow row{"https://a.example/", "desk@a.example", "", "", "", "Contacts found"};
  EXPECT_TRUE(queue().finish_scan_item(second->item, row, {false, "emails", ""}));
  EXPECT_FALSE(queue().finish_scan_item(first->item, row, {false, "emails", ""}));
  leases().release(*second, "w2", 0ms);
  EXPECT_EQ(queue().find_run(run)->state, "finished");
  EXPECT_EQ(queue().find_run(run)->done, 1);
  EXPECT_EQ(database->get_scans().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, ItemLeasesTest, test::EVERY_BACKEND, test::backend_name);

}  // namespace
}  // namespace ft
