#include "cli/command.h"

#include <algorithm>
#include <charconv>

#include "core/app_paths.h"
#include "core/errors.h"
#include "store/open_database.h"

namespace ft::cli {

namespace {
std::map<std::string, Command>& registry() {
  static std::map<std::string, Command> table;
  return table;
}
}  // namespace

Registration::Registration(Command command) {
  auto name = command.name;
  registry().emplace(std::move(name), std::move(command));
}

const std::map<std::string, Command>& commands() { return registry(); }

bool Args::flag(const std::string& name) const { return std::find(flags.begin(), flags.end(), name) != flags.end(); }

std::optional<std::string> Args::value(const std::string& name) const {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

std::string Args::value_or(const std::string& name, const std::string& fallback) const {
  return value(name).value_or(fallback);
}

long long Args::number_or(const std::string& name, long long fallback) const {
  auto text = value(name);
  if (!text) return fallback;
  long long number = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
  if (error != std::errc() || end != text->data() + text->size()) {
    throw UsageError("--" + name + " takes a whole number, not \"" + *text + "\"");
  }
  return number;
}

std::string store_locator(const Args& args) {
  if (const auto given = args.value("db")) return *given;
  return store_from_environment_or(default_data_location().database.string());
}

std::unique_ptr<Database> open_store_at(const std::string& locator) {
  try {
    return open_database(locator);
  } catch (const DatabaseError& error) {
    // The message names the server and database; the operator fixes the address, the login or
    // the server, as with any refused input.
    if (is_server_address(locator)) throw InvalidArgument(error.what());
    throw;
  }
}

std::unique_ptr<Database> open_store(const Args& args) { return open_store_at(store_locator(args)); }

}  // namespace ft::cli
