#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ferntrace/version.h"

namespace ft::test {
namespace {

// Runs a shell command and returns its standard output and exit status.
std::pair<std::string, int> run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return {out, pclose(pipe)};
}

TEST(WindowProgram, VersionIsPrintedWithoutOpeningAWindow) {
  // No display is offered: the window would fail to start, so a pass shows none was opened.
  const auto [out, status] = run("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " FT_APP_PATH " --version");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, std::string("ferntrace ") + ft::VERSION + "\n");
}

}  // namespace
}  // namespace ft::test
