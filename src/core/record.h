#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ft {

// A stored or exported value: no value (SQL NULL), text, or a whole number (row ids, counts).
using Value = std::variant<std::monostate, std::string, std::int64_t>;

struct Field {
  std::string name;
  Value value;
};

// A record as the store reads it back and the exporter writes it: named values in a fixed order.
class Record {
 public:
  Record() = default;
  Record(std::initializer_list<Field> fields);

  // Replaces the value of an existing field in place, or appends a new field.
  void set(std::string_view name, Value value);
  // Replaces the value of the field at `index`; for readers that know the field order already.
  void set_at(std::size_t index, Value value) { fields_.at(index).value = std::move(value); }
  const Value* find(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  // The field as text: empty for a missing field or no value, decimal digits for a number.
  std::string text(std::string_view name) const;
  const std::vector<Field>& fields() const { return fields_; }
  bool operator==(const Record&) const = default;

 private:
  std::vector<Field> fields_;
};

std::string value_text(const Value& value);

}  // namespace ft
