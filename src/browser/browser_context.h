#pragma once
#include <memory>
#include <string>

#include "browser/page.h"

namespace ft::browser {

// An isolated profile inside the browser (own cookies and storage); its pages share its settings.
class BrowserContext {
 public:
  BrowserContext(std::shared_ptr<CdpConnection> connection, std::string context_id, PageSettings settings);
  ~BrowserContext();  // close()
  BrowserContext(const BrowserContext&) = delete;
  BrowserContext& operator=(const BrowserContext&) = delete;

  std::unique_ptr<Page> new_page();

  // Disposes of the context and its pages. Never throws: it runs in teardowns.
  void close();

 private:
  void pause_for_slow_motion() const;

  std::shared_ptr<CdpConnection> connection_;
  std::string id_;
  PageSettings settings_;
  bool closed_ = false;
};

}  // namespace ft::browser
