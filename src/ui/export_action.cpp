/*
 * Runs an export and turns its outcome into a dialog. Both export functions hand a callable to
 * write_with_feedback, which calls it before returning and tells three endings apart: a written
 * file, no file, or an exception. One callable reads the rows into memory and the other passes the
 * model's own rows on to the writer. The menu button takes the second way, with its own copy of
 * the request for each click.
 */
#include "ui/export_action.h"

#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <exception>
#include <optional>
#include <utility>

#include "files/export.h"
#include "store/database_error.h"
#include "ui/desktop.h"
#include "ui/stored_rows_model.h"
#include "ui/styles.h"
#include "ui/widget_factory.h"

namespace ft {

namespace {

// Writes the file, or says there was nothing to write when `write` gives no file.
void write_with_feedback(const std::function<std::optional<ExportedFile>()>& write, const ExportRequest& request,
                         Desktop& desktop, QWidget* parent) {
  try {
    const std::optional<ExportedFile> exported = write();
    if (!exported) {
      desktop.information(parent, "Nothing to export", request.nothing_to_export_text);
      return;
    }
    const ExportedFile& written = *exported;
    // An empty show_note is skipped, because calling an empty std::function throws and a finished
    // export would then be reported as failed.
    if (written.cut_cells > 0 && request.show_note) {
      request.show_note(QString::fromStdString(cut_cells_note(written)));
    }
    const bool open_folder = desktop.information_with_action(
        parent, "Export complete", "Saved to:\n" + QString::fromStdString(written.path.string()),
        "Open Exports Folder");
    if (open_folder) {
      // The folder is opened, not the file: parent_path drops the file name, so out/a.csv opens
      // out.
      desktop.open_url(QUrl::fromLocalFile(QString::fromStdString(written.path.parent_path().string())).toString());
    }
  } catch (const DatabaseError& error) {
    // Handlers are tried in order, so this one comes before the general one to give a failed read
    // its own advice.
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

}  // namespace

void export_with_feedback(const std::function<std::vector<Record>()>& read_rows, const ExportRequest& request,
                          Desktop& desktop, QWidget* parent) {
  write_with_feedback(
      [&]() -> std::optional<ExportedFile> {
        const std::vector<Record> rows = read_rows();
        // The rows are checked before export_rows is called, so an empty table never reaches the
        // writer.
        if (rows.empty()) return std::nullopt;
        return export_rows(rows, request.export_dir, request.prefix, request.extension.toStdString());
      },
      request, desktop, parent);
}

void export_shown_with_feedback(const StoredRowsModel& rows, const ExportRequest& request, Desktop& desktop,
                                QWidget* parent) {
  write_with_feedback(
      [&]() -> std::optional<ExportedFile> {
        if (rows.rowCount() == 0) return std::nullopt;
        return export_table(rows.exported_fields(), rows.shown_rows(), request.export_dir, request.prefix,
                            request.extension.toStdString());
      },
      request, desktop, parent);
}

QPushButton* make_export_shown_button(const QString& object_name, const StoredRowsModel& rows, ExportRequest request,
                                      Desktop& desktop, QWidget* parent) {
  QPushButton* button = make_button(object_name, "Export shown rows", styles::SECONDARY_BUTTON);
  // setMenu does not take ownership, so the button is made the menu's parent and deletes it.
  auto* formats = new QMenu(button);
  // The first entry is spelled out as a std::pair so that the list's element type can be deduced;
  // the second takes the same type.
  for (const auto& [text, extension] : {std::pair("CSV", "csv"), {"Excel", "xlsx"}}) {
    // The model and the desktop are held by reference and must outlive the button, while the
    // request is copied into each action.
    formats->addAction(text, button, [&rows, request, extension, &desktop, parent] {
      // The captured request is const inside the lambda, so the chosen extension goes into a fresh
      // copy.
      ExportRequest chosen = request;
      chosen.extension = extension;
      export_shown_with_feedback(rows, chosen, desktop, parent);
    });
  }
  button->setMenu(formats);
  return button;
}

}  // namespace ft
