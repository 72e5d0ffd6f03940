#pragma once
// Records every box, dialog and opened address instead of showing it; the file dialog answers
// with a scripted path, and a box's extra button is pressed when the test says so.
#include <QString>
#include <vector>

#include "ui/desktop.h"

namespace ft::test {

struct ShownBox {
  QString kind;  // "information", "warning", "critical" or "question"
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
  bool information_with_action(QWidget*, const QString& title, const QString& text,
                               const QString& action_text) override {
    boxes.push_back({"information", title, text});
    offered_actions.push_back(action_text);
    return accept_offered_action;
  }
  bool question(QWidget*, const QString& title, const QString& text, const QString& do_text) override {
    boxes.push_back({"question", title, text});
    offered_actions.push_back(do_text);
    return answer_yes;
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
  std::vector<QString> offered_actions;  // the extra button of each box that had one
  QString next_file_name;
  bool accept_offered_action = false;
  bool answer_yes = false;  // the answer to every question
};

}  // namespace ft::test
