/*
 * Opens the window on a PostgreSQL database named by an environment variable, once with a working
 * login and once with a refused one. Each test creates its own database and sets the variable
 * before opening the window. Rows saved through a second connection must then reach the open
 * window, and neither the log nor the error box may show the password.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "store/open_database.h"
#include "support/postgres_server.h"
#include "support/scoped_environment.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

class SharedStoreWindow : public WindowTest {
 protected:
  // A member, so that the variable stays set for as long as the test uses the window.
  ScopedEnvironment environment_;
};

TEST_F(SharedStoreWindow, OpensTheServerTheVariableNamesAndShowsRowsOtherProgramsSave) {
  const std::string url = PostgresServer::instance().fresh_database_url();
  environment_.set(DATABASE_URL_VARIABLE, url);
  // A second store on the same address plays the part of another program. Its first row is saved
  // before the window opens and must be there without waiting.
  const auto elsewhere = open_database(url);
  ScanRow earlier{"https://before.example/", "a@before.example", "", "", "", "Contacts found"};
  elsewhere->save_website_scan(earlier);

  MainWindow& window = open_window();
  EXPECT_EQ(window.website_tab().row_count(), 1);
  const QString stored_line = log_lines().filter("Leads are stored in").join("");
  EXPECT_TRUE(stored_line.contains("127.0.0.1")) << stored_line.toStdString();
  EXPECT_FALSE(stored_line.contains(QString::fromStdString(PostgresServer::instance().password())));
  EXPECT_FALSE(std::filesystem::exists(base_dir() / "data" / "leads.db")) << "no local store beside the shared one";

  // A worker on another machine saves while the window is open.
  Lead lead;
  lead.name = "Found elsewhere";
  lead.maps_url = "https://maps.example/place/elsewhere";
  ASSERT_TRUE(elsewhere->save_lead(lead));
  elsewhere->save_website_scan({"https://after.example/", "", "+1 555", "", "", "Contacts found"});
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window.maps_tab().row_count() == 1 && window.website_tab().row_count() == 2; },
                      MainWindow::SHARED_STORE_READ_INTERVAL_MS / 2))
      << "the server's word brings the rows before the periodic read";
}

TEST_F(SharedStoreWindow, AServerThatRefusesTheLoginStopsWithABoxNamingItWithoutThePassword) {
  auto& server = PostgresServer::instance();
  // The database and user are real and only the password is wrong, so the login itself is what
  // fails.
  const std::string database = server.create_database();
  const std::string secret = "not-the-Passw0rd";
  environment_.set(DATABASE_URL_VARIABLE, server.url(database, PostgresServer::USER, secret));
  EXPECT_EQ(open_main_window(DataLocation::beside(base_dir()), FT_ASSETS_DIR, desktop_), nullptr);
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  const QString text = desktop_.last_box().text;
  EXPECT_EQ(desktop_.last_box().title, "Ferntrace cannot start");
  EXPECT_TRUE(text.startsWith("Ferntrace could not open its shared database: ")) << text.toStdString();
  EXPECT_TRUE(text.contains("127.0.0.1"));
  EXPECT_TRUE(text.contains(QString::fromStdString(database)));
  EXPECT_FALSE(text.contains(QString::fromStdString(secret)));
  EXPECT_TRUE(text.contains("start Ferntrace again"));
}

}  // namespace
}  // namespace ft::test
