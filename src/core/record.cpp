/*
 * Keeps named values in insertion order and looks them up by a linear search. Both the constructor
 * and later changes go through the same setter, which keeps names unique.
 */
#include "core/record.h"

#include <algorithm>

namespace ft {

Record::Record(std::initializer_list<Field> fields) {
  // A repeated name keeps its first position but takes the last value.
  for (const auto& field : fields) set(field.name, field.value);
}

void Record::set(std::string_view name, Value value) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.name == name; });
  if (it != fields_.end()) {
    it->value = std::move(value);
  } else {
    fields_.push_back({std::string(name), std::move(value)});
  }
}

const Value* Record::find(std::string_view name) const {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.name == name; });
  // The pointer refers into the vector, so appending a field may invalidate it.
  return it == fields_.end() ? nullptr : &it->value;
}

std::string Record::text(std::string_view name) const {
  const Value* value = find(name);
  return value ? value_text(*value) : std::string();
}

std::string value_text(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  return {};
}

}  // namespace ft
