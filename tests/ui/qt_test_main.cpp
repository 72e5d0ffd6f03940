// Widgets need one QApplication for the whole test program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  // Listing and running the tests needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Whatever a window remembers stays in a folder of this run, never the user's configuration.
  const QTemporaryDir config_home;
  if (!config_home.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", config_home.path().toUtf8());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
