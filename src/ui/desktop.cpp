/*
 * Puts the Desktop interface on Qt's own modal dialogs and its desktop services. The calls that
 * ask something wait for the operator and return the answer.
 */
#include "ui/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace ft {

void QtDesktop::information(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::information(parent, title, text);
}

void QtDesktop::warning(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::warning(parent, title, text);
}

void QtDesktop::critical(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::critical(parent, title, text);
}

bool QtDesktop::information_with_action(QWidget* parent, const QString& title, const QString& text,
                                        const QString& action_text) {
  // The box lives on the stack and exec() blocks until it is closed, so the button pointer stays
  // valid for the comparison below.
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
  const QAbstractButton* action = box.addButton(action_text, QMessageBox::ActionRole);
  box.exec();
  return box.clickedButton() == action;
}

bool QtDesktop::question(QWidget* parent, const QString& title, const QString& text, const QString& do_text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Cancel, parent);
  const QAbstractButton* doing = box.addButton(do_text, QMessageBox::AcceptRole);
  // Enter on an untouched box cancels, and closing it with Escape gives false as well.
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == doing;
}

QString QtDesktop::open_file_name(QWidget* parent, const QString& title, const QString& filter) {
  // The empty start folder makes Qt open in the working directory.
  return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

void QtDesktop::open_url(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

}  // namespace ft
