#pragma once
// "Load Queries..." on the Google Leads tab: a TXT or CSV file of searches that Start then runs in
// one go, announced by "N queries loaded" under the inputs. Clearing the keyword field, or
// loading a file without queries, returns the tab to its single search. The loaded file is
// remembered with the inputs and loaded again at the next start.
#include <QObject>
#include <QString>
#include <filesystem>
#include <vector>

#include "maps/maps_query.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ft {

class Desktop;

class MapsQueriesPicker : public QObject {
  Q_OBJECT
 public:
  // Loading shows the first query in `keyword` and `location`, so the inputs never look empty.
  MapsQueriesPicker(Desktop& desktop, QLineEdit* keyword, QLineEdit* location, QWidget* parent);

  QPushButton* button() const { return button_; }
  QLabel* label() const { return label_; }
  // The loaded queries; empty while the tab runs its single search.
  const std::vector<MapsQuery>& queries() const { return queries_; }
  // The file they came from; empty with no queries loaded.
  const std::filesystem::path& file() const { return file_; }
  // The same, as the remembered inputs keep it.
  QString loaded_file() const { return QString::fromStdString(file_.string()); }
  // Loads a file remembered from the last session; one that is gone or unreadable is named under
  // the inputs instead, without a box.
  void load_remembered(const QString& path);

 private:
  void load();
  // Throws what the file reader throws; false when the file holds no queries.
  bool load_file(const QString& path);
  void forget();

  Desktop& desktop_;
  QWidget* parent_;
  QLineEdit* keyword_;
  QLineEdit* location_;
  QPushButton* button_;
  QLabel* label_;
  std::vector<MapsQuery> queries_;
  std::filesystem::path file_;
};

}  // namespace ft
