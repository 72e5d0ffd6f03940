#pragma once
// Reading a website list away from the GUI thread, so a large or slow file never freezes the window.
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QObject;

namespace ft {

// One read of a website list: the addresses, or why the file could not be read.
struct WebsiteListRead {
  QString path;  // as read, without surrounding blanks
  std::vector<std::string> websites;
  bool failed = false;
  QString error;  // the reader's message, shown unchanged
};

// Reads `path` (surrounding blanks ignored) on a thread of its own and hands the outcome to
// `done` on the thread of `receiver`; once `receiver` is gone, nothing is handed over.
void read_website_list_in_background(const QString& path, QObject* receiver, std::function<void(WebsiteListRead)> done);

}  // namespace ft
