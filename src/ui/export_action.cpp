#include "ui/export_action.h"

#include <exception>

#include "files/export.h"
#include "ui/desktop.h"

namespace ft {

void export_with_feedback(const std::vector<Record>& rows, const ExportRequest& request, Desktop& desktop,
                          QWidget* parent) {
  if (rows.empty()) {
    desktop.information(parent, "Nothing to export", request.nothing_to_export_text);
    return;
  }
  try {
    const auto written = export_rows(rows, request.export_dir, request.prefix, request.extension.toStdString());
    desktop.information(parent, "Export complete", "Saved to:\n" + QString::fromStdString(written.string()));
  } catch (const std::exception& error) {
    desktop.warning(parent, "Export failed",
                    "The export could not be written: " + QString::fromUtf8(error.what()) +
                        "\n\nCheck that the folder " + QString::fromStdString(request.export_dir.string()) +
                        " exists and can be written, then export again.");
  }
}

}  // namespace ft
