#pragma once
// The subcommand registry of ferntrace-cli. Each subcommand group lives in its own file and
// registers itself with a static `Registration`; main() only dispatches.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/database.h"

namespace ft::cli {

struct Option {
  std::string name;  // without the leading "--"
  bool takes_value = true;
};

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // options that take a value
  std::vector<std::string> flags;             // options without a value

  bool flag(const std::string& name) const;
  std::optional<std::string> value(const std::string& name) const;
  std::string value_or(const std::string& name, const std::string& fallback) const;
  // A whole-number option; a malformed number is a usage error.
  long long number_or(const std::string& name, long long fallback) const;
};

struct Command {
  std::string name;
  std::string usage;  // the lines after "usage: ferntrace-cli "
  std::string summary;
  std::vector<Option> options;
  std::function<int(const Args&)> run;
};

// Wrong words on the command line: usage goes to stderr and the exit status is 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Registration {
  explicit Registration(Command command);
};

const std::map<std::string, Command>& commands();

// --db, shared by every subcommand that touches the store.
inline const Option DB_OPTION{"db", true};
// What --db names; without it the shared store's address in the environment, else the window's store.
std::string store_locator(const Args& args);
// The store that store_locator names, opened. A shared server that cannot be reached, refuses
// the login or lacks the schema is refused input (exit 2), its message naming the server and
// database without the password.
std::unique_ptr<Database> open_store(const Args& args);
std::unique_ptr<Database> open_store_at(const std::string& locator);

}  // namespace ft::cli
