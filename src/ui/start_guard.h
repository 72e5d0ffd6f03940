#pragma once
// The first step of every job's start: one worker of a kind at a time.
#include <QString>

class QWidget;

namespace ft {

class Desktop;
class JobWorker;

// True, after showing the "Already running" box with the given text, while the job still runs;
// the start operation then stops.
bool refuse_second_start(const JobWorker& worker, Desktop& desktop, QWidget* parent, const QString& text);

}  // namespace ft
