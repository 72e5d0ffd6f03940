#pragma once
// The common end of every Export button: refuse an empty table, write the file, tell the operator.
#include <QString>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/record.h"

class QWidget;

namespace ft {

class Desktop;

struct ExportRequest {
  std::filesystem::path export_dir;
  std::string_view prefix;
  QString extension;
  QString nothing_to_export_text;
};

// Shows "Nothing to export" for no rows, "Export complete" with the path, or a warning with the
// reason when the file could not be written; the tab stays usable in every case.
void export_with_feedback(const std::vector<Record>& rows, const ExportRequest& request, Desktop& desktop,
                          QWidget* parent);

}  // namespace ft
