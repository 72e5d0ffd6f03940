/*
 * Holds the list of searches read from a file and keeps the label and the two input fields in step
 * with it. Both ways of loading go through load_file(), which replaces the list only on success,
 * and forget() empties it. The callers differ in how they report trouble: load() opens a warning
 * box, load_remembered() writes into the label.
 */
#include "ui/maps_queries_picker.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>
#include <filesystem>

#include "jobs/maps_queries_file.h"
#include "ui/desktop.h"
#include "ui/styles.h"
#include "ui/widget_factory.h"

namespace ft {

MapsQueriesPicker::MapsQueriesPicker(Desktop& desktop, QLineEdit* keyword, QLineEdit* location, QWidget* parent)
    : QObject(parent),
      desktop_(desktop),
      parent_(parent),
      keyword_(keyword),
      location_(location),
      button_(make_button("load_queries_btn", "Load Queries...", styles::SECONDARY_BUTTON)),
      label_(new QLabel) {
  setObjectName("maps_queries");
  label_->setObjectName("queries_loaded");
  label_->hide();
  connect(button_, &QPushButton::clicked, this, [this] { load(); });
  // Only a blank keyword drops the list; changing it to another word keeps the loaded queries.
  connect(keyword_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.trimmed().isEmpty()) forget();
  });
}

void MapsQueriesPicker::load() {
  const QString chosen = desktop_.open_file_name(parent_, "Select queries file", "Query Files (*.txt *.csv)");
  if (chosen.isEmpty()) return;
  // A file without queries drops the earlier list, while one that cannot be read leaves it in
  // place.
  try {
    if (!load_file(chosen)) forget();
  } catch (const std::exception& error) {
    desktop_.warning(parent_, "Invalid queries file", QString::fromStdString(error.what()));
  }
}

void MapsQueriesPicker::load_remembered(const QString& path) {
  if (path.isEmpty()) return;
  QString trouble;
  if (!QFileInfo::exists(path)) {
    trouble = "is gone";
  } else {
    try {
      if (load_file(path)) return;
      trouble = "holds no queries any more";
    } catch (const std::exception& error) {
      trouble = "could not be read: " + QString::fromStdString(error.what());
    }
  }
  // This comes first because forget() hides the label that the next lines fill and show.
  forget();
  label_->setText("The queries file of the last session, " + path + ", " + trouble +
                  ". Press Load Queries... to load one.");
  label_->show();
}

bool MapsQueriesPicker::load_file(const QString& path) {
  // Read into a local first, so a throw or an empty result leaves queries_ and file_ as they were.
  std::vector<MapsQuery> loaded = read_maps_queries_file(std::filesystem::path(path.toStdString()));
  if (loaded.empty()) return false;
  queries_ = std::move(loaded);
  file_ = std::filesystem::path(path.toStdString());
  keyword_->setText(QString::fromStdString(queries_.front().keyword));
  location_->setText(QString::fromStdString(queries_.front().location));
  const auto count = static_cast<int>(queries_.size());
  label_->setText(QString("%1 quer%2 loaded").arg(count).arg(count == 1 ? "y" : "ies"));
  label_->show();
  return true;
}

void MapsQueriesPicker::forget() {
  queries_.clear();
  file_.clear();
  label_->hide();
}

}  // namespace ft
