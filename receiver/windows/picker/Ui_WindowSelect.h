#pragma once

#include <QWidget>

// The picker's form: a white panel with rounded corners ("main") on a transparent window.
class Ui_WindowSelect {
public:
    QWidget* main = nullptr;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("WindowSelect"));
        form->resize(400, 250);
        form->setWindowTitle(QStringLiteral("Form"));
        form->setStyleSheet(QStringLiteral("QWidget#WindowSelect{background:transparent;}\n"
                                           "QWidget#main{border-radius:10px; background-color:#FFF;}"));
        main = new QWidget(form);
        main->setObjectName(QStringLiteral("main"));
        main->setGeometry(10, 10, 380, 230);
    }
};
