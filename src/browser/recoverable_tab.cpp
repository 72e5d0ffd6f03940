#include "browser/recoverable_tab.h"

namespace ft::browser {

RecoverableTab::RecoverableTab(LaunchOptions launch, ContextOptions context)
    : launch_(std::move(launch)), context_options_(std::move(context)) {
  open();
}

RecoverableTab::~RecoverableTab() { close(); }

void RecoverableTab::open() {
  browser_ = Browser::launch(launch_);
  context_ = browser_->new_context(context_options_);
  page_ = context_->new_page();
}

bool RecoverableTab::lost() { return !loss_reason().empty(); }

std::string RecoverableTab::loss_reason() {
  if (!page_) return "The browser was closed.";
  if (browser_->has_exited()) return page_->loss().value_or("The browser exited.");
  return page_->loss().value_or("");
}

RecoverableTab::Recovery RecoverableTab::recover() {
  const std::string reason = loss_reason();
  if (page_ && !browser_->has_exited()) {
    try {
      page_->close();
      page_ = context_->new_page();
      return Recovery::new_page;
    } catch (const BrowserError&) {
      // The browser is still there but no longer answers: it is started again below.
    }
  }
  if (relaunched_) {
    throw BrowserError(reason + " The browser had already been restarted once, so the run ends here.");
  }
  relaunched_ = true;
  close();
  try {
    open();
  } catch (const BrowserError& error) {
    throw BrowserError(std::string("The browser could not be restarted: ") + error.what());
  }
  return Recovery::new_browser;
}

void RecoverableTab::close() {
  if (context_) context_->close();
  if (browser_) browser_->close();
  page_.reset();
  context_.reset();
  browser_.reset();
}

}  // namespace ft::browser
