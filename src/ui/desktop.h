#pragma once
// Everything the window asks of the operator or the desktop: message boxes, the open-file dialog
// and opening a web address. Tests install a scripted implementation so no human is needed.
#include <QString>

class QWidget;

namespace ft {

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
  // An information box with one more button beside OK; true when the operator pressed it.
  virtual bool information_with_action(QWidget* parent, const QString& title, const QString& text,
                                       const QString& action_text) = 0;
  // A question with a button that does what it says, and Cancel, which is the default; true when
  // the operator pressed the button.
  virtual bool question(QWidget* parent, const QString& title, const QString& text, const QString& do_text) = 0;
  // The chosen path, or empty text when the operator cancelled.
  virtual QString open_file_name(QWidget* parent, const QString& title, const QString& filter) = 0;
  virtual void open_url(const QString& address) = 0;
};

// The real message boxes, file dialog and default web handler.
class QtDesktop : public Desktop {
 public:
  void information(QWidget* parent, const QString& title, const QString& text) override;
  void warning(QWidget* parent, const QString& title, const QString& text) override;
  void critical(QWidget* parent, const QString& title, const QString& text) override;
  bool information_with_action(QWidget* parent, const QString& title, const QString& text,
                               const QString& action_text) override;
  bool question(QWidget* parent, const QString& title, const QString& text, const QString& do_text) override;
  QString open_file_name(QWidget* parent, const QString& title, const QString& filter) override;
  void open_url(const QString& address) override;
};

}  // namespace ft
