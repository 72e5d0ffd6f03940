/*
 * Gives each button its key and a tooltip naming it; a name not found in the tab is skipped and
 * the rest still get theirs.
 */
#include "ui/job_shortcuts.h"

#include <QKeySequence>
#include <QPushButton>
#include <QWidget>

namespace ft {

void add_job_shortcuts(QWidget* tab, const char* start, const char* stop, const char* csv, const char* xlsx) {
  const struct {
    const char* button;
    QKeySequence key;
  } keys[] = {
      {start, QKeySequence(Qt::Key_F5)},
      {stop, QKeySequence(Qt::SHIFT | Qt::Key_F5)},
      {csv, QKeySequence(Qt::CTRL | Qt::Key_E)},
      {xlsx, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
  };
  for (const auto& [name, key] : keys) {
    auto* button = tab->findChild<QPushButton*>(name);
    if (!button) continue;
    // The button needs its text before this, since a later setText replaces the shortcut.
    button->setShortcut(key);
    button->setToolTip(button->text() + " (" + key.toString(QKeySequence::NativeText) + ")");
  }
}

}  // namespace ft
