#include "ui/website_list_read.h"

#include <QObject>
#include <QThread>

#include <exception>
#include <memory>

#include "files/website_list.h"

namespace ft {

void read_website_list_in_background(const QString& path, QObject* receiver,
                                     std::function<void(WebsiteListRead)> done) {
  auto outcome = std::make_shared<WebsiteListRead>();
  outcome->path = path.trimmed();
  QThread* reader = QThread::create([outcome, file = outcome->path.toStdString()] {
    try {
      outcome->websites = read_website_file(file);
    } catch (const std::exception& error) {
      outcome->failed = true;
      outcome->error = QString::fromUtf8(error.what());
    }
  });
  // The thread owns nothing of the window, so it may outlive it; it deletes itself once done.
  QObject::connect(reader, &QThread::finished, receiver,
                   [outcome, done = std::move(done)] { done(std::move(*outcome)); });
  QObject::connect(reader, &QThread::finished, reader, &QObject::deleteLater);
  reader->start();
}

}  // namespace ft
