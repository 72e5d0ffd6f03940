#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/bundled_browsers.h"
#include "core/app_paths.h"
#include "ferntrace/version.h"
#include "ui/desktop.h"
#include "ui/main_window.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("ferntrace %s\n", ft::VERSION);
    return EXIT_SUCCESS;
  }
  const auto base_dir = ft::application_directory();
  ft::use_bundled_browsers(base_dir);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Ferntrace");
  // Lets the desktop match the window to the installed menu entry and its icon.
  QApplication::setDesktopFileName("ferntrace");

  ft::QtDesktop desktop;
  auto window = ft::open_main_window(ft::data_location(base_dir), ft::assets_directory(base_dir), desktop);
  if (!window) return EXIT_FAILURE;
  window->show();
  const int status = QApplication::exec();

  // A worker may still be inside a page load or a website scan; it must not hold the process,
  // so end at once instead of running destructors that would wait for it.
  std::fflush(nullptr);
  std::_Exit(status);
}
