#pragma once
// The common end of every Export button: read the rows, refuse an empty table, write the file,
// tell the operator.
#include <QString>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "core/record.h"

class QPushButton;
class QWidget;

namespace ft {

class Desktop;
class StoredRowsModel;

struct ExportRequest {
  std::filesystem::path export_dir;
  std::string_view prefix;
  QString extension;
  QString nothing_to_export_text;
  // Where the tab shows a note about a written file (its log or status line).
  std::function<void(const QString&)> show_note;
};

// Reads the rows (the store may fail here) and shows "Nothing to export" for no rows, "Export
// complete" with the path and an offer to open the folder that holds the file, or "Export failed"
// with the reason when the rows could not be read or the file could not be written; the tab and
// its jobs carry on in every case.
void export_with_feedback(const std::function<std::vector<Record>()>& read_rows, const ExportRequest& request,
                          Desktop& desktop, QWidget* parent);

// "Export shown rows": the rows the table shows, with its filter and sort, read from the store a
// page at a time while they are written, with the same feedback.
void export_shown_with_feedback(const StoredRowsModel& rows, const ExportRequest& request, Desktop& desktop,
                                QWidget* parent);

// The "Export shown rows" button: its menu writes the shown rows as CSV or as Excel, as the
// request says but for the extension.
QPushButton* make_export_shown_button(const QString& object_name, const StoredRowsModel& rows, ExportRequest request,
                                      Desktop& desktop, QWidget* parent);

}  // namespace ft
