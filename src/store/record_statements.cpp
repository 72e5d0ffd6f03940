/*
 * Builds the SQL text that writes leads, directory rows and scans, taking column names and
 * parameter counts from the same field lists. A caller must bind values in that field order, with
 * the timestamps last.
 */
#include "store/record_statements.h"

namespace ft {

// A count of 3 gives "?, ?, ?" or "$1, $2, $3"; 0 gives an empty text.
std::string placeholders(std::size_t count, Placeholders style) {
  std::string text;
  for (std::size_t i = 1; i <= count; ++i) {
    if (i > 1) text += ", ";
    if (style == Placeholders::question_marks) {
      text += '?';
    } else {
      text += '$';
      text += std::to_string(i);
    }
  }
  return text;
}

std::string insert_lead_sql(Placeholders style) {
  return "INSERT INTO leads (" + column_list<Lead>() + ", created_at, updated_at) VALUES (" +
         placeholders(RecordFields<Lead>::LIST.size() + 2, style) + ") ON CONFLICT DO NOTHING";
}

std::string upsert_directory_sql(Placeholders style) {
  std::string text = "INSERT INTO directory_leads (" + column_list<DirectoryRow>() + ", updated_at) VALUES (" +
                     placeholders(RecordFields<DirectoryRow>::LIST.size() + 1, style) +
                     ") ON CONFLICT (provider, source_id) DO UPDATE SET ";
  for (const auto& field : RecordFields<DirectoryRow>::LIST) {
    const std::string name = field.name;
    // These two form the conflict key, so they already equal the new values.
    if (name == "provider" || name == "source_id") continue;
    text += name + " = excluded." + name + ", ";
  }
  // Closes the list after the loop's trailing comma.
  return text + "updated_at = excluded.updated_at";
}

std::string scan_columns_and_placeholders(Placeholders style) {
  return std::string("(").append(column_list<ScanRow>()) + ", scanned_at) VALUES (" +
         placeholders(RecordFields<ScanRow>::LIST.size() + 1, style) + ")";
}

}  // namespace ft
