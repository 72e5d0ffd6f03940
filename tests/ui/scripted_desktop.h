#pragma once
// Records every box, dialog and opened address instead of showing it; the file dialog answers
// with a scripted path.
#include <QString>
#include <vector>

#include "ui/desktop.h"

namespace ft::test {

struct ShownBox {
  QString kind;  // "information", "warning" or "critical"
  QString title;
  QString text;
};

class ScriptedDesktop : public Desktop {
 public:
  void information(QWidget*, const QString& title, const QString& text) override {
    boxes.push_back({"information", title, text});
  }
  void warning(QWidget*, const QString& title, const QString& text) override {
    boxes.push_back({"warning", title, text});
  }
  void critical(QWidget*, const QString& title, const QString& text) override {
    boxes.push_back({"critical", title, text});
  }
  QString open_file_name(QWidget*, const QString& title, const QString& filter) override {
    dialog_titles.push_back(title + " | " + filter);
    return next_file_name;
  }
  void open_url(const QString& address) override { opened_urls.push_back(address); }

  const ShownBox& last_box() const { return boxes.back(); }

  std::vector<ShownBox> boxes;
  std::vector<QString> dialog_titles;
  std::vector<QString> opened_urls;
  QString next_file_name;
};

}  // namespace ft::test
