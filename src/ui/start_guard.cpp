/*
 * Stops a job's start with a message box while its worker is still running.
 */
#include "ui/start_guard.h"

#include "ui/desktop.h"
#include "ui/job_worker.h"

namespace ft {

bool refuse_second_start(const JobWorker& worker, Desktop& desktop, QWidget* parent, const QString& text) {
  if (!worker.is_running()) return false;
  desktop.information(parent, "Already running", text);
  return true;
}

}  // namespace ft
