/*
 * Connects the Enter key of each given field to the button's own click.
 */
#include "ui/start_on_enter.h"

#include <QLineEdit>
#include <QPushButton>

namespace ft {

void start_on_enter(std::initializer_list<QLineEdit*> fields, QPushButton* button) {
  for (QLineEdit* field : fields) QObject::connect(field, &QLineEdit::returnPressed, button, &QPushButton::click);
}

}  // namespace ft
