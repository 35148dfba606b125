#pragma once

#include <QLineEdit>

// The single-line text field of every form: a QLineEdit with a class name of its own, which the
// style sheets select. UI thread only.
class CustomLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CustomLineEdit(QWidget* parent = nullptr);
};
