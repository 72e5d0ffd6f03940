#pragma once
// The answer of a job's Start and Stop buttons in a build that does not carry that job.
#include <QString>

class QWidget;

namespace ft {

class Desktop;

void show_job_not_available(Desktop& desktop, QWidget* parent, const QString& job_name);

}  // namespace ft
