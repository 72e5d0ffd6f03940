#include "ui/export_action.h"

#include <QUrl>
#include <exception>

#include "files/export.h"
#include "store/database_error.h"
#include "ui/desktop.h"

namespace ft {

void export_with_feedback(const std::function<std::vector<Record>()>& read_rows, const ExportRequest& request,
                          Desktop& desktop, QWidget* parent) {
  try {
    const std::vector<Record> rows = read_rows();
    if (rows.empty()) {
      desktop.information(parent, "Nothing to export", request.nothing_to_export_text);
      return;
    }
    const ExportedFile written = export_rows(rows, request.export_dir, request.prefix, request.extension.toStdString());
    if (written.cut_cells > 0 && request.show_note) {
      request.show_note(QString::fromStdString(cut_cells_note(written)));
    }
    const bool open_folder = desktop.information_with_action(
        parent, "Export complete", "Saved to:\n" + QString::fromStdString(written.path.string()),
        "Open Exports Folder");
    if (open_folder) {
      desktop.open_url(QUrl::fromLocalFile(QString::fromStdString(written.path.parent_path().string())).toString());
    }
  } catch (const DatabaseError& error) {
    desktop.warning(parent, "Export failed",
                    "The stored rows could not be read: " + QString::fromUtf8(error.what()) +
                        "\n\nClose any other program that uses the database and export again. If this keeps "
                        "happening, the database file may be damaged.");
  } catch (const std::exception& error) {
    desktop.warning(parent, "Export failed",
                    "The export could not be written: " + QString::fromUtf8(error.what()) +
                        "\n\nCheck that the folder " + QString::fromStdString(request.export_dir.string()) +
                        " exists and can be written, then export again.");
  }
}

}  // namespace ft
