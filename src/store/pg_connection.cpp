#include "store/pg_connection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>

#include "core/utf8.h"

namespace ft::pg {

namespace {

// The type oids of the whole-number columns (int2, int4, int8), which read back as numbers.
constexpr unsigned INT8_OID = 20;
constexpr unsigned INT2_OID = 21;
constexpr unsigned INT4_OID = 23;

constexpr int CONNECT_SECONDS = 10;

// Drives a connection started without waiting until it is made, fails, has taken CONNECT_SECONDS
// or `give_up` (a descriptor, or -1 for none) becomes readable.
bool finish_connecting(PGconn* connection, int give_up) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(CONNECT_SECONDS);
  auto status = PQstatus(connection) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
  while (status != PGRES_POLLING_OK) {
    if (status == PGRES_POLLING_FAILED) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd waits[] = {
        {give_up, POLLIN, 0},
        {PQsocket(connection), static_cast<short>(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0}};
    const int ready = poll(waits, 2, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return false;
    if (waits[0].revents != 0) return false;
    if (ready > 0) status = PQconnectPoll(connection);
  }
  return true;
}

// A server's message is outside input: one line, and no longer than a person reads.
constexpr std::size_t MESSAGE_LIMIT = 600;

// Set on every connection so that no statement, lock wait or abandoned transaction hangs forever.
constexpr const char* SESSION_LIMITS[] = {
    "SET statement_timeout = '5min'",
    "SET lock_timeout = '1min'",
    "SET idle_in_transaction_session_timeout = '5min'",
};

using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// The option's value, or empty when the string does not set it.
std::string option(const PQconninfoOption* options, std::string_view keyword) {
  for (auto* entry = options; entry && entry->keyword; ++entry) {
    if (keyword == entry->keyword) return entry->val ? entry->val : "";
  }
  return {};
}

// libpq's value for an option the string leaves out: PGHOST, PGUSER, ... or its built-in default.
std::string with_default(const std::string& value, std::string_view keyword) {
  if (!value.empty()) return value;
  Options defaults(PQconndefaults(), &PQconninfoFree);
  return option(defaults.get(), keyword);
}

struct ServerName {
  std::string host, port, database, user;
};

std::optional<ServerName> parse(std::string_view conninfo) {
  char* error = nullptr;
  Options options(PQconninfoParse(std::string(conninfo).c_str(), &error), &PQconninfoFree);
  // The parser's message may quote the password's text, so it is never shown.
  PQfreemem(error);
  if (!options) return std::nullopt;
  ServerName name;
  name.host = with_default(option(options.get(), "host"), "host");
  if (name.host.empty()) name.host = option(options.get(), "hostaddr");
  name.port = with_default(option(options.get(), "port"), "port");
  name.user = with_default(option(options.get(), "user"), "user");
  name.database = option(options.get(), "dbname");
  if (name.database.empty()) name.database = with_default("", "dbname");
  if (name.database.empty()) name.database = name.user;
  return name;
}

std::string describe(const ServerName& name) {
  return "database \"" + name.database + "\" on host " + (name.host.empty() ? "(local socket)" : name.host) + " port " +
         name.port + " as user \"" + name.user + "\"";
}

// The password as written in a postgresql:// address, still percent-encoded, for addresses that
// libpq cannot parse.
std::string password_in_address(std::string_view conninfo) {
  const auto scheme_end = conninfo.find("://");
  if (scheme_end == std::string_view::npos) return {};
  std::string_view authority = conninfo.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return {};
  const auto userinfo = authority.substr(0, at);
  const auto colon = userinfo.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(userinfo.substr(colon + 1));
}

std::string without(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
    text.replace(at, secret.size(), "***");
  return text;
}

// One line of at most MESSAGE_LIMIT bytes of valid UTF-8, with every form of the password removed.
std::string clean_message(std::string_view message, std::string_view conninfo, const char* live_password) {
  std::string text = repair_utf8(message.substr(0, MESSAGE_LIMIT), Utf8Repair::replace_each_part);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\t' || c == '\r'; }, ' ');
  text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  text = without(std::move(text), password_in_address(conninfo));
  char* error = nullptr;
  Options options(PQconninfoParse(std::string(conninfo).c_str(), &error), &PQconninfoFree);
  PQfreemem(error);
  if (options) text = without(std::move(text), option(options.get(), "password"));
  if (live_password) text = without(std::move(text), live_password);
  return text;
}

// Text as PostgreSQL stores it: valid UTF-8 without NUL characters, which its text type cannot hold.
std::string text_for_server(std::string_view text) {
  std::string result =
      is_valid_utf8(text) ? std::string(text) : repair_utf8(text, Utf8Repair::replace_each_broken_character);
  std::erase(result, '\0');
  return result;
}

}  // namespace

std::string describe_server(std::string_view conninfo) {
  const auto name = parse(conninfo);
  return name ? describe(*name) : "server at an address that is not valid";
}

std::string address_without_password(std::string_view conninfo) {
  const auto name = parse(conninfo);
  if (!name) return "(an address that is not valid)";
  const bool socket = name->host.starts_with('/');
  return "postgresql://" + name->user + "@" + (socket ? "" : name->host + ":" + name->port) + "/" + name->database +
         (socket ? "?host=" + name->host : "");
}

Parameter::Parameter(std::string_view text) : text_(text_for_server(text)) {}

Result::~Result() { PQclear(handle_); }

int Result::rows() const { return PQntuples(handle_); }

int Result::columns() const { return PQnfields(handle_); }

std::string_view Result::column_name(int column) const { return PQfname(handle_, column); }

bool Result::is_null(int row, int column) const { return PQgetisnull(handle_, row, column) == 1; }

std::string_view Result::text(int row, int column) const {
  return {PQgetvalue(handle_, row, column), static_cast<std::size_t>(PQgetlength(handle_, row, column))};
}

std::int64_t Result::int64(int row, int column) const {
  const auto digits = text(row, column);
  std::int64_t number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number;
}

std::int64_t Result::affected_rows() const {
  const std::string_view digits = PQcmdTuples(handle_);
  std::int64_t number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number;
}

std::string_view Result::command_tag() const { return PQcmdStatus(handle_); }

Value Result::value(int row, int column) const {
  if (is_null(row, column)) return {};
  const auto type = PQftype(handle_, column);
  if (type == INT8_OID || type == INT4_OID || type == INT2_OID) return int64(row, column);
  return std::string(text(row, column));
}

std::vector<Record> Result::records() const {
  // Rows share their columns: copying a record that already holds them all costs one allocation.
  Record prototype;
  for (int column = 0; column < columns(); ++column) prototype.set(column_name(column), std::monostate{});
  std::vector<Record> all;
  all.reserve(static_cast<std::size_t>(rows()));
  for (int row = 0; row < rows(); ++row) {
    Record& record = all.emplace_back(prototype);
    for (int column = 0; column < columns(); ++column) {
      record.set_at(static_cast<std::size_t>(column), value(row, column));
    }
  }
  return all;
}

Connection::Connection(const std::string& conninfo) : Connection(conninfo, -1) {}

Connection::Connection(const std::string& conninfo, int give_up) {
  // Options before dbname are defaults the address may override; those after it always hold.
  const char* keys[] = {"keepalives_idle",
                        "keepalives_interval",
                        "keepalives_count",
                        "application_name",
                        "dbname",
                        "client_encoding",
                        nullptr};
  const char* values[] = {"30", "10", "3", "ferntrace", conninfo.c_str(), "UTF8", nullptr};
  handle_ = PQconnectStartParams(keys, values, 1);
  if (!handle_ || !finish_connecting(handle_, give_up)) {
    std::string reason = handle_ ? clean_message(PQerrorMessage(handle_), conninfo, nullptr) : "out of memory";
    if (reason.empty()) reason = "no answer within " + std::to_string(CONNECT_SECONDS) + " s";
    PQfinish(handle_);
    handle_ = nullptr;
    throw DatabaseError("Cannot connect to the PostgreSQL " + describe_server(conninfo) + " (" + reason +
                            "). Check that the server runs and that the address, user and password are right.",
                        0, SQLSTATE_CANNOT_CONNECT);
  }
  description_ = describe({PQhost(handle_), PQport(handle_), PQdb(handle_), PQuser(handle_)});
  // The server's notices ("already exists, skipping") are no news for the operator.
  PQsetNoticeProcessor(
      handle_, [](void*, const char*) {}, nullptr);
  for (const char* limit : SESSION_LIMITS) exec(limit);
}

Connection::~Connection() { PQfinish(handle_); }

Result Connection::exec(std::string_view sql, std::initializer_list<Parameter> parameters) {
  return exec(sql, std::vector<Parameter>(parameters));
}

Result Connection::exec(std::string_view sql, const std::vector<Parameter>& parameters) {
  std::vector<const char*> values;
  values.reserve(parameters.size());
  for (const auto& parameter : parameters) values.push_back(parameter.c_str());
  const std::string statement(sql);
  PGresult* result = PQexecParams(handle_, statement.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                  nullptr, nullptr, 0);
  const auto status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result, statement);
  return Result(result);
}

bool Connection::usable() const { return PQstatus(handle_) == CONNECTION_OK; }

bool Connection::in_transaction() const { return PQtransactionStatus(handle_) != PQTRANS_IDLE; }

void Connection::rollback() noexcept {
  if (usable() && in_transaction()) PQclear(PQexec(handle_, "ROLLBACK"));
}

void Connection::fail(pg_result* result, std::string_view sql) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  std::string sqlstate = state ? state : "";
  // A connection that has gone reports the loss, not the statement's own state.
  if (!usable()) sqlstate = SQLSTATE_CONNECTION_LOST;
  const char* message =
      result && *PQresultErrorMessage(result) ? PQresultErrorMessage(result) : PQerrorMessage(handle_);
  std::string text = clean_message(message, "", PQpass(handle_));
  PQclear(result);
  const std::string_view verb = sql.substr(0, sql.find(' '));
  throw DatabaseError("The PostgreSQL " + description_ + " failed at " + std::string(verb) + ": " + text, 0,
                      std::move(sqlstate));
}

Transaction::Transaction(Connection& connection, Isolation isolation) : connection_(connection) {
  connection_.exec(isolation == Isolation::repeatable_read ? "BEGIN ISOLATION LEVEL REPEATABLE READ" : "BEGIN");
}

Transaction::~Transaction() {
  if (open_) connection_.rollback();
}

void Transaction::commit() {
  const Result result = connection_.exec("COMMIT");
  open_ = false;
  // COMMIT of a transaction that has failed answers ROLLBACK rather than an error.
  if (result.command_tag() == "ROLLBACK") {
    throw DatabaseError("The PostgreSQL " + connection_.description() + " rolled the transaction back", 0, "25P02");
  }
}

}  // namespace ft::pg
