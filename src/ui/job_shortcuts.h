#pragma once
// Keys for a tab's job buttons: F5 presses the start button, Shift+F5 the stop button, Ctrl+E
// Export CSV and Ctrl+Shift+E Export Excel. A button's key works only while the button can be
// pressed and its tab is the one in view; its tooltip names the key.
class QWidget;

namespace ft {

// The buttons are found in the tab by their object names.
void add_job_shortcuts(QWidget* tab, const char* start, const char* stop, const char* csv, const char* xlsx);

}  // namespace ft
