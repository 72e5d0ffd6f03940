#pragma once
// A real PostgreSQL server for one test program, started on first use in a temporary folder: it
// listens on a free loopback port (a password login, so refusals can be tested) and on a socket
// in that folder (trusted, for the tests' own administration). A watchdog shell stops it and
// removes the folder when this program ends, however it ends: it waits on a pipe that only this
// process holds open.
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "store/pg_connection.h"

namespace ft::test {

class PostgresServer {
 public:
  // The role the tests log in as over TCP.
  static constexpr const char* USER = "ferntrace_test";

  // The one server of this program, started on the first call.
  static PostgresServer& instance() {
    static PostgresServer server;
    return server;
  }

  // A new, empty database that USER owns, and the address that logs in to it with the password.
  std::string fresh_database_url() { return url(create_database()); }

  // A new, empty database owned by USER; its name.
  std::string create_database() {
    const std::string name = "ft_test_" + std::to_string(++databases_);
    pg::Connection admin(admin_conninfo("postgres"));
    // A linguistic collation, as servers set up for people have: what the store sorts or compares
    // must not depend on the database's collation.
    admin.exec("CREATE DATABASE " + name + " OWNER " + USER +
               " TEMPLATE template0 LOCALE 'C.UTF-8' LOCALE_PROVIDER icu ICU_LOCALE 'en-US'");
    return name;
  }

  std::string url(const std::string& database) const { return url(database, USER, password_); }
  std::string url(const std::string& database, const std::string& user, const std::string& password) const {
    return "postgresql://" + user + ":" + password + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
  }
  // The superuser over the trusted socket, for what the tests arrange behind the store's back.
  std::string admin_conninfo(const std::string& database) const {
    return "host=" + folder_.string() + " port=" + std::to_string(port_) + " user=postgres dbname=" + database;
  }
  const std::string& password() const { return password_; }
  int port() const { return port_; }

  ~PostgresServer() {
    // The watchdog sees the pipe close, stops the server and removes the folder; waiting until
    // it has gone leaves nothing behind when the program returns.
    close(watchdog_pipe_);
    char ignored;
    while (read(watchdog_gone_, &ignored, 1) > 0) {
    }
    close(watchdog_gone_);
  }

 private:
  PostgresServer() : password_(random_hex(24)) {
    char pattern[] = "/tmp/ferntrace-pg-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a folder for the PostgreSQL server");
    folder_ = pattern;
    start_watchdog();
    const bool root = geteuid() == 0;
    if (root) {
      const passwd* account = getpwnam("postgres");
      if (!account || chown(folder_.c_str(), account->pw_uid, account->pw_gid) != 0) {
        throw std::runtime_error("cannot give the server's folder to the postgres user");
      }
    }
    make_cluster(folder_ / "data");
    {
      std::ofstream hba(folder_ / "data" / "pg_hba.conf", std::ios::trunc);
      hba << "local all all trust\nhost all all 127.0.0.1/32 scram-sha-256\n";
    }
    port_ = free_loopback_port();
    start_server();
    pg::Connection admin(admin_conninfo("postgres"));
    // The password is random hexadecimal, so it can stand in the statement as it is; it never
    // goes on a command line.
    admin.exec(std::string("CREATE ROLE ") + USER + " LOGIN PASSWORD '" + password_ + "'");
  }

  // initdb takes a second or more; the cluster it made for the first test program of a folder
  // is copied for the next ones. The first copy is made aside and renamed into place, so programs
  // starting together never see half of one.
  void make_cluster(const std::filesystem::path& data) const {
    const auto made_before = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "postgres-15-cluster";
    if (std::filesystem::exists(made_before / "PG_VERSION")) {
      run_command("cp -a " + quoted(made_before) + " " + quoted(data));
      return;
    }
    run_as_server_user("initdb --no-sync --no-locale -E UTF8 -U postgres -D " + quoted(data) + " > " +
                       quoted(folder_ / "initdb.log") + " 2>&1");
    const auto aside = made_before.string() + "." + std::to_string(getpid());
    if (std::system(("cp -a " + quoted(data) + " " + quoted(aside)).c_str()) == 0) {
      std::error_code kept_by_another;
      std::filesystem::rename(aside, made_before, kept_by_another);
      if (kept_by_another) std::filesystem::remove_all(aside, kept_by_another);
    }
  }

  // A path as one word for the shell.
  static std::string quoted(const std::filesystem::path& path) {
    std::string word = "'";
    for (char c : path.string()) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
  }

  static void run_command(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
      throw std::runtime_error("cannot prepare the PostgreSQL server: " + command);
    }
  }

  static std::string random_hex(int length) {
    std::random_device device;
    std::string text;
    for (int i = 0; i < length; ++i) text += "0123456789abcdef"[device() % 16];
    return text;
  }

  static int free_loopback_port() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      close(probe);
      throw std::runtime_error("cannot find a free loopback port");
    }
    close(probe);
    return ntohs(address.sin_port);
  }

  std::string as_server_user(const std::string& command) const {
    const std::string bin = "/usr/lib/postgresql/15/bin/";
    return geteuid() == 0 ? "setpriv --reuid postgres --regid postgres --init-groups " + bin + command : bin + command;
  }

  void run_as_server_user(const std::string& command) const { run_command(as_server_user(command)); }

  // The shell waits for the port on the pipe's first line and starts the server; then it reads
  // on until this program has gone, stops the server at once and removes the folder. A program
  // that fails before the first line leaves only the folder, which the shell removes as well.
  //
  // The watchdog is no child of this program but its grandchild, adopted by init: tests that
  // prove a job leaves no child process behind see none of the server's. Its end shows as the
  // end of the second pipe, whose writing side only it and the server hold.
  void start_watchdog() {
    int channel[2], gone[2];
    if (pipe2(channel, O_CLOEXEC) != 0 || pipe2(gone, O_CLOEXEC) != 0) {
      throw std::runtime_error("cannot create the watchdog's pipes");
    }
    const std::string script =
        "if read -r port; then " + as_server_user("postgres -D \"$1/data\" -k \"$1\" -p \"$port\"") +
        " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c synchronous_commit=off"
        " -c max_connections=200 > \"$1/server.log\" 2>&1 & server=$!;"
        " cat > /dev/null; kill -QUIT $server; wait $server; fi; rm -rf \"$1\"";
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot start the PostgreSQL watchdog");
    if (child == 0) {
      // Its own session, so that a Ctrl-C meant for the tests does not stop the server early.
      setsid();
      if (fork() == 0) {
        dup2(channel[0], STDIN_FILENO);
        dup2(gone[1], 3);
        execl("/bin/sh", "sh", "-c", script.c_str(), "sh", folder_.c_str(), static_cast<char*>(nullptr));
      }
      _exit(0);
    }
    waitpid(child, nullptr, 0);
    close(channel[0]);
    close(gone[1]);
    watchdog_pipe_ = channel[1];
    watchdog_gone_ = gone[0];
  }

  void start_server() {
    const std::string line = std::to_string(port_) + "\n";
    if (write(watchdog_pipe_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      throw std::runtime_error("cannot reach the PostgreSQL watchdog");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
      try {
        pg::Connection probe(admin_conninfo("postgres"));
        return;
      } catch (const DatabaseError&) {
        if (std::chrono::steady_clock::now() > deadline) {
          std::ifstream log(folder_ / "server.log");
          throw std::runtime_error("the PostgreSQL server did not start: " +
                                   std::string(std::istreambuf_iterator<char>(log), {}));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }

  std::filesystem::path folder_;
  std::string password_;
  int port_ = 0;
  int watchdog_pipe_ = -1;
  int watchdog_gone_ = -1;
  std::atomic<int> databases_{0};
};

}  // namespace ft::test
