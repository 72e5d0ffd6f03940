#pragma once
// The window's header row: title and subtitle on the left, the developer card on the right.
#include <QWidget>
#include <filesystem>

namespace ft {

class Desktop;

class HeaderBar : public QWidget {
  Q_OBJECT
 public:
  // Icons are read from assets_dir; a missing icon file leaves its button without an icon.
  HeaderBar(const std::filesystem::path& assets_dir, Desktop& desktop, QWidget* parent = nullptr);

 private:
  QWidget* build_developer_card(const std::filesystem::path& assets_dir);

  Desktop& desktop_;
};

}  // namespace ft
