/*
 * Answers a request for a job this build lacks with an information message naming that job.
 */
#include "ui/not_available.h"

#include "ui/desktop.h"

namespace ft {

void show_job_not_available(Desktop& desktop, QWidget* parent, const QString& job_name) {
  desktop.information(parent, "Not available yet",
                      job_name + " is not available in this build yet. Stored results can still be viewed and exported.");
}

}  // namespace ft
