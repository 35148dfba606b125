#include "receiver/ui/kit/CustomLineEdit.h"

CustomLineEdit::CustomLineEdit(QWidget* parent) : QLineEdit(parent) {}
