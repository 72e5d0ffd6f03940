#include "ui/signals.h"

namespace ft {

Signals::Signals(QObject* parent) : QObject(parent) {
  // Queued delivery copies the records, which needs their types known to the meta-object system.
  qRegisterMetaType<ft::Lead>();
  qRegisterMetaType<ft::ScanRow>();
  qRegisterMetaType<ft::DirectoryRow>();
}

}  // namespace ft
