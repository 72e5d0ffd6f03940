#include "ui/maps_queries_picker.h"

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
  label_->setObjectName("queries_loaded");
  label_->hide();
  connect(button_, &QPushButton::clicked, this, [this] { load(); });
  connect(keyword_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.trimmed().isEmpty()) forget();
  });
}

void MapsQueriesPicker::load() {
  const QString chosen = desktop_.open_file_name(parent_, "Select queries file", "Query Files (*.txt *.csv)");
  if (chosen.isEmpty()) return;
  const std::filesystem::path file(chosen.toStdString());
  std::vector<MapsQuery> loaded;
  try {
    loaded = read_maps_queries_file(file);
  } catch (const std::exception& error) {
    desktop_.warning(parent_, "Invalid queries file", QString::fromStdString(error.what()));
    return;
  }
  if (loaded.empty()) return forget();
  queries_ = std::move(loaded);
  file_ = file;
  keyword_->setText(QString::fromStdString(queries_.front().keyword));
  location_->setText(QString::fromStdString(queries_.front().location));
  const auto count = static_cast<int>(queries_.size());
  label_->setText(QString("%1 quer%2 loaded").arg(count).arg(count == 1 ? "y" : "ies"));
  label_->show();
}

void MapsQueriesPicker::forget() {
  queries_.clear();
  file_.clear();
  label_->hide();
}

}  // namespace ft
