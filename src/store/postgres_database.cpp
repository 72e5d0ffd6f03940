/*
 * Stores leads, website scans, directory rows and runs in PostgreSQL, borrowing a pooled
 * connection for each operation. Saving a lead takes advisory locks, tests for duplicates and
 * inserts inside one transaction; the other writes shown here are single statements. Insert
 * parameters follow the order of RecordFields with the timestamps appended last, and must line up
 * with the numbered placeholders of the shared statement builders. The run queue, item leases and
 * record pages draw on the same pool.
 */
#include "store/postgres_database.h"

#include "store/duplicate_queries.h"
#include "store/lead_lock_keys.h"
#include "store/postgres_schema.h"
#include "store/postgres_table_reads.h"
#include "store/record_statements.h"
#include "store/timestamp.h"
#include "store/website_scan_write.h"

namespace ft {

namespace {

using pg::Parameter;

template <class T>
std::vector<Parameter> field_parameters(const T& value) {
  std::vector<Parameter> parameters;
  for (const auto& field : RecordFields<T>::LIST) parameters.emplace_back(value.*field.member);
  return parameters;
}

// The query passes through postgres_sql before it runs. Only the number of rows counts, so the
// query must return no row when nothing matches.
bool any_row(pg::Connection& connection, const char* sqlite_sql, std::initializer_list<Parameter> parameters) {
  return connection.exec(postgres_sql(sqlite_sql), parameters).rows() > 0;
}

// Stops at the first rule that matches. Empty values are skipped, so two leads without a phone are
// not duplicates on that ground. The conditions mirror those in lead_lock_keys: a rule added here
// needs a key there, or two programs could both pass the test at once.
bool stored_already(pg::Connection& connection, const Lead& lead) {
  namespace query = duplicate_queries;
  return (!lead.maps_url.empty() && any_row(connection, query::SAME_MAPS_URL, {lead.maps_url})) ||
         (!lead.website.empty() && any_row(connection, query::SAME_WEBSITE, {lead.website})) ||
         (!lead.phone.empty() && any_row(connection, query::SAME_PHONE, {lead.phone})) ||
         (!lead.name.empty() && !lead.address.empty() &&
          any_row(connection, query::SAME_NAME_AND_ADDRESS, {lead.name, lead.address}));
}

const std::string& insert_scan_sql() {
  // As SQLite's INSERT OR REPLACE: the website's row takes the new row's id, higher than any
  // before, so a scan repeated moves to the front; one statement, so two savers cannot collide.
  static const std::string sql = [] {
    std::string text = "INSERT INTO website_scans " + scan_columns_and_placeholders(Placeholders::numbered) +
                       " ON CONFLICT (website) DO UPDATE SET id = excluded.id";
    // In an upsert, excluded is the row the insert proposed, so each listed field takes the new
    // scan's value, even an empty one.
    for (const auto& field : RecordFields<ScanRow>::LIST) {
      text += std::string(", ") + field.name + " = excluded." + field.name;
    }
    return text + ", scanned_at = excluded.scanned_at";
  }();
  return sql;
}

}  // namespace

// Runs on the caller's connection, so it joins a transaction already open there and otherwise
// commits by itself.
void insert_website_scan(pg::Connection& connection, const ScanRow& row) {
  auto parameters = field_parameters(row);
  parameters.emplace_back(utc_timestamp_now());
  connection.exec(insert_scan_sql(), parameters);
}

PostgresDatabase::PostgresDatabase(std::string conninfo)
    : pool_(std::make_shared<pg::ConnectionPool>(std::move(conninfo))),
      run_queue_(pool_),
      item_leases_(pool_),
      pages_(std::make_shared<PostgresRecordPages>(pool_)) {
  auto connection = pool_->acquire();
  ensure_postgres_schema(*connection);
}

bool PostgresDatabase::lead_exists(const Lead& lead) const {
  auto connection = pool_->acquire();
  return stored_already(*connection, lead);
}

bool PostgresDatabase::save_lead(const Lead& lead) const {
  const std::string now = utc_timestamp_now();
  auto connection = pool_->acquire();
  // Declared after the connection, so destroyed before it: an early return or an exception rolls
  // back and frees the locks before the connection returns to the pool.
  pg::Transaction transaction(*connection);
  // Held until the transaction ends: another program saving a lead that shares a rule value waits
  // here, then finds this one stored.
  for (const std::int64_t key : lead_lock_keys(lead)) connection->exec("SELECT pg_advisory_xact_lock($1)", {key});
  // Relies on read committed isolation, where each statement sees what was committed before it
  // began. Under repeatable read the snapshot would date from the first lock statement, and a lead
  // committed during the wait would be missed.
  if (stored_already(*connection, lead)) return false;
  auto parameters = field_parameters(lead);
  parameters.emplace_back(now);
  parameters.emplace_back(now);
  static const std::string insert = insert_lead_sql(Placeholders::numbered);
  // The row count decides the answer: an insert that adds no row returns false, though the
  // transaction still commits.
  const bool inserted = connection->exec(insert, parameters).affected_rows() > 0;
  transaction.commit();
  return inserted;
}

void PostgresDatabase::save_website_scan(const ScanRow& row) const {
  auto connection = pool_->acquire();
  insert_website_scan(*connection, row);
}

void PostgresDatabase::save_directory_lead(const DirectoryRow& row) const {
  auto parameters = field_parameters(row);
  parameters.emplace_back(utc_timestamp_now());
  static const std::string upsert = upsert_directory_sql(Placeholders::numbered);
  auto connection = pool_->acquire();
  connection->exec(upsert, parameters);
}

std::vector<Record> PostgresDatabase::read_table(const char* select_sql) const {
  auto connection = pool_->acquire();
  return connection->exec(select_sql).records();
}

std::vector<Record> PostgresDatabase::get_leads() const { return read_table("SELECT * FROM leads ORDER BY id DESC"); }

std::vector<Record> PostgresDatabase::get_scans() const {
  return read_table("SELECT * FROM website_scans ORDER BY id DESC");
}

std::vector<Record> PostgresDatabase::get_directory_leads() const {
  return read_table("SELECT * FROM directory_leads ORDER BY id DESC");
}

std::size_t PostgresDatabase::read_texts_oldest_first(
    StoredTable table, std::span<const std::string_view> columns,
    const std::function<void(std::span<const std::string_view>)>& row) const {
  // The connection stays on loan for the whole read, so a row callback that uses this store takes
  // another one.
  auto connection = pool_->acquire();
  return read_texts_in_batches(*connection, table, columns, row);
}

std::int64_t PostgresDatabase::create_run(const std::string& keyword, const std::string& location,
                                          std::int64_t max_results) const {
  auto connection = pool_->acquire();
  return connection
      ->exec(
          "INSERT INTO runs (keyword, location, max_results, status, started_at) VALUES ($1, $2, $3, 'running', "
          "$4) RETURNING id",
          {keyword, location, max_results, utc_timestamp_now()})
      .int64(0, 0);
}

void PostgresDatabase::finish_run(std::int64_t run_id, const std::string& status) const {
  auto connection = pool_->acquire();
  connection->exec("UPDATE runs SET status = $1, completed_at = $2 WHERE id = $3",
                   {status, utc_timestamp_now(), run_id});
}

std::string PostgresDatabase::location() const { return pg::address_without_password(pool_->conninfo()); }

}  // namespace ft
