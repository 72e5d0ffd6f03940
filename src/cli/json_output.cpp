/*
 * Turns a record into JSON by visiting each field's variant, so every value keeps its own type. An
 * empty field holds std::monostate and becomes null; invalid UTF-8 is replaced when the line is
 * printed.
 */
#include "cli/json_output.h"

#include <variant>

namespace ft::cli {

nlohmann::ordered_json to_json(const Record& record) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& field : record.fields()) {
    std::visit(
        [&](const auto& value) {
          using V = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<V, std::monostate>) {
            object[field.name] = nullptr;
          } else {
            object[field.name] = value;
          }
        },
        field.value);
  }
  return object;
}

void print_json_line(const Record& record, std::ostream& out) {
  out << to_json(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

}  // namespace ft::cli
