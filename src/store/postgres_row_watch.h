#pragma once
// Word from a shared PostgreSQL store that some program has saved rows: the server's
// notifications, listened for on a connection and a thread of their own. A wake-up only: a
// notification may be lost with the connection, so whoever shows rows reads now and then as well.
#include <functional>
#include <string>
#include <thread>

#include "store/database.h"

struct pg_conn;

namespace ft {

// The channel the store's triggers notify, with the table's name as the payload.
inline constexpr const char* ROWS_SAVED_CHANNEL = "ferntrace_rows_saved";

class PostgresRowWatch {
 public:
  // Calls `saved`, on the watch's own thread, with each table a program saved rows to, and with
  // every table each time it starts listening, since rows may have come while it did not. A
  // lost connection is made again after a pause that grows to a minute.
  PostgresRowWatch(std::string conninfo, std::function<void(StoredTable)> saved);
  // Stops listening at once and waits for the thread.
  ~PostgresRowWatch();
  PostgresRowWatch(const PostgresRowWatch&) = delete;
  PostgresRowWatch& operator=(const PostgresRowWatch&) = delete;

 private:
  void listen();
  // Waits on the connection until the stop pipe is written or the connection fails.
  void pass_on_notifications(pg_conn* connection);
  // Sleeps up to `milliseconds`; false when asked to stop meanwhile.
  bool pause(int milliseconds) const;

  std::string conninfo_;
  std::function<void(StoredTable)> saved_;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace ft
