#pragma once
#include <memory>
#include <string>

#include "browser/browser.h"

namespace ft::browser {

// One page in one context of one browser, for a run that must outlive a crash: a page that
// crashed or was closed is replaced by a new page in the same context, and a browser that died
// is launched again, once in the tab's life. Nothing is retried here; the caller decides what
// to do again once recover() has returned.
class RecoverableTab {
 public:
  enum class Recovery { new_page, new_browser };

  // Launches the browser and opens the page; throws BrowserError when it cannot.
  RecoverableTab(LaunchOptions launch, ContextOptions context);
  ~RecoverableTab();  // close()
  RecoverableTab(const RecoverableTab&) = delete;
  RecoverableTab& operator=(const RecoverableTab&) = delete;

  Page& page() { return *page_; }

  // True once the page can no longer be used: it crashed or closed, or the browser died.
  bool lost();

  // What happened to the page, as the operator should read it; empty while it lives.
  std::string loss_reason();

  // Makes page() usable again after lost(). Throws BrowserError when the browser died a second
  // time or cannot be started again.
  Recovery recover();

  // Closes the context, then the browser. Never throws.
  void close();

 private:
  void open();

  LaunchOptions launch_;
  ContextOptions context_options_;
  std::unique_ptr<Browser> browser_;
  std::unique_ptr<BrowserContext> context_;
  std::unique_ptr<Page> page_;
  bool relaunched_ = false;
};

}  // namespace ft::browser
