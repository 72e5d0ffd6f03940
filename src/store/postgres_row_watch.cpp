#include "store/postgres_row_watch.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "store/pg_connection.h"
#include "store/stored_table_name.h"

namespace ft {

namespace {

constexpr int FIRST_PAUSE_MS = 1000;
constexpr int LONGEST_PAUSE_MS = 60000;

// The payload is the server's word: only one of the three table names means anything.
std::optional<StoredTable> table_named(std::string_view name) {
  for (const StoredTable table : STORED_TABLES) {
    if (name == stored_table_name(table)) return table;
  }
  return std::nullopt;
}

}  // namespace

PostgresRowWatch::PostgresRowWatch(std::string conninfo, std::function<void(StoredTable)> saved)
    : conninfo_(std::move(conninfo)), saved_(std::move(saved)) {
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) throw DatabaseError("Cannot watch the shared store for new rows", 0);
  thread_ = std::thread([this] { listen(); });
}

PostgresRowWatch::~PostgresRowWatch() {
  const char stop = 1;
  ssize_t ignored = write(stop_pipe_[1], &stop, 1);
  (void)ignored;
  thread_.join();
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
}

void PostgresRowWatch::listen() {
  int pause_ms = FIRST_PAUSE_MS;
  while (true) {
    try {
      // A window closing while the server does not answer need not wait for it.
      pg::Connection connection(conninfo_, stop_pipe_[0]);
      connection.exec(std::string("LISTEN ") + ROWS_SAVED_CHANNEL);
      pause_ms = FIRST_PAUSE_MS;
      // Rows may have come while nobody listened: before the first connection, or between two.
      for (const StoredTable table : STORED_TABLES) saved_(table);
      pass_on_notifications(connection.native_handle());
    } catch (const DatabaseError&) {
      // The reader's periodic read covers the time without a connection.
    }
    if (!pause(pause_ms)) return;
    pause_ms = std::min(pause_ms * 2, LONGEST_PAUSE_MS);
  }
}

void PostgresRowWatch::pass_on_notifications(pg_conn* connection) {
  while (true) {
    pollfd waits[] = {{stop_pipe_[0], POLLIN, 0}, {PQsocket(connection), POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    if (waits[0].revents != 0) return;
    if (PQconsumeInput(connection) == 0) return;
    while (PGnotify* notification = PQnotifies(connection)) {
      const auto table = table_named(notification->extra ? notification->extra : "");
      PQfreemem(notification);
      if (table) saved_(*table);
    }
  }
}

bool PostgresRowWatch::pause(int milliseconds) const {
  pollfd stop{stop_pipe_[0], POLLIN, 0};
  return poll(&stop, 1, milliseconds) == 0;
}

}  // namespace ft
