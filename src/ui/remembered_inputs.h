#pragma once
// What the operator typed and chose last time, and where the window stood, kept in a settings file
// in the user's configuration folder so that the next start begins from there.
#include <QString>

class QMainWindow;

namespace ft {

// The settings file: "ferntrace.ini" in the application's folder under the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config).
QString remembered_settings_file();

// Writes the job inputs of the window's tabs and the window's size and position.
void remember_inputs(const QMainWindow& window);

// Puts the remembered inputs back into the window's tabs and the window where it stood; returns
// whether a size and position were remembered. Values that no longer fit a control (a country
// the catalogue dropped, a number out of range) leave that control as it is.
bool restore_inputs(QMainWindow& window);

}  // namespace ft
