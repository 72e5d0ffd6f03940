#pragma once
// Enter in a tab's input field does what the tab's start button does.
#include <initializer_list>

class QLineEdit;
class QPushButton;

namespace ft {

// Enter in any of the fields clicks the button; nothing happens while the button is disabled,
// so Enter cannot start a job the button would not.
void start_on_enter(std::initializer_list<QLineEdit*> fields, QPushButton* button);

}  // namespace ft
