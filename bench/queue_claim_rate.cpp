// The queue's claim rate with no network wait: THREADS workers claim, finish and release the
// items of one queued run, each item on a host of its own, until none is left. Prints the items
// per second and checks every item was finished once.
//
// usage: queue_claim_rate STORE [ITEMS] [THREADS]   (defaults: 5000 32)
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "store/item_leases.h"
#include "store/open_database.h"
#include "store/run_queue.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: queue_claim_rate STORE [ITEMS] [THREADS]\n";
    return 2;
  }
  const int item_count = argc > 2 ? std::atoi(argv[2]) : 5000;
  const int thread_count = argc > 3 ? std::atoi(argv[3]) : 32;
  try {
    const auto database = ft::open_database(argv[1]);
    const ft::RunQueue& queue = database->run_queue();
    const ft::ItemLeases& leases = database->item_leases();
    std::vector<std::string> items;
    std::vector<std::string> hosts;
    for (int item = 0; item < item_count; ++item) {
      items.push_back("http://127.0.0.1:9/" + std::to_string(item));
      hosts.push_back("host" + std::to_string(item) + ":80");
    }
    // The run is created and queued before any worker starts and before the clock does, so a
    // worker that finds nothing to claim has met the end of the queue, and the setup stays out of
    // the rate.
    const std::int64_t run_id = queue.create_run({ft::RunKind::website_scan, "{}", "{}", "", items});
    leases.queue_run(run_id, hosts);

    const std::vector<ft::RunKind> kinds{ft::RunKind::website_scan};
    std::atomic<int> finished{0};
    std::atomic<int> errors{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < thread_count; ++thread) {
      threads.emplace_back([&, thread] {
        const std::string worker = "bench/" + std::to_string(thread);
        for (;;) {
          try {
            const auto claim = leases.claim(worker, kinds, std::chrono::seconds(120));
            // An empty claim is the worker's only way out of the loop.
            if (!claim) return;
            // Only a finish that the queue accepts is counted, so a refused second finish of an
            // item would not raise the total.
            if (queue.finish_item(claim->item, {false, "nothing_found", ""})) ++finished;
            leases.release(*claim, worker, std::chrono::milliseconds(0));
          } catch (const std::exception& failure) {
            // The old value of the counter is 0 for just one thread, so one message is printed
            // however many errors follow. The worker then goes on to its next claim.
            if (errors++ == 0) std::cerr << failure.what() << "\n";
          }
        }
      });
    }
    // Destroying a jthread joins it, so this waits for all workers. The clock must be read after
    // it, and the counters are final from here on.
    threads.clear();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto run = queue.find_run(run_id);
    std::cout << "store: " << database->location() << "\nworkers: " << thread_count << "\nitems: " << item_count
              << "\nfinished once: " << finished << "\nerrors: " << errors << "\nrun state: " << run->state << ", done "
              << run->done << ", pending " << run->pending << "\nseconds: " << seconds
              << "\nclaims per second: " << static_cast<int>(finished / seconds) << "\n";
    // Success needs two separate counts to agree with the number of items: the finishes the
    // workers saw and the run's own record in the store. With 5000 items, 4999 in either gives
    // exit status 1.
    return finished == item_count && run->done == item_count ? 0 : 1;
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << "\n";
    return 1;
  }
}
