#pragma once
// The bridge through which background workers report to the window. Connections to it are
// queued when emitted from a worker, so every handler runs on the GUI thread in emission order.
#include <QMetaType>
#include <QObject>
#include <QString>

#include "core/records.h"

Q_DECLARE_METATYPE(ft::Lead)
Q_DECLARE_METATYPE(ft::ScanRow)
Q_DECLARE_METATYPE(ft::DirectoryRow)

namespace ft {

class Signals : public QObject {
  Q_OBJECT
 public:
  explicit Signals(QObject* parent = nullptr);

 Q_SIGNALS:
  void log(const QString& message);
  void lead(const ft::Lead& lead);
  // A lead the store refused, with the status that says why.
  void lead_not_saved(const ft::Lead& lead, const QString& status);
  void maps_phase(const QString& phase);
  void maps_done(const QString& message);
  void scan(const ft::ScanRow& row);
  void scan_progress(int percent);
  void scan_log(const QString& message);
  void scan_done(const QString& message);
  void directory(const ft::DirectoryRow& row);
  void directory_progress(int percent);
  void directory_log(const QString& message);
  void directory_done(const QString& message);
};

}  // namespace ft
