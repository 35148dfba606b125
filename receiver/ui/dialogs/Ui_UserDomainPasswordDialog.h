#pragma once

#include "receiver/ui/kit/CustomLineEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// The login form: heading with its explanation button, user name, password, a message line for
// refused input and the Cancel / OK row.
class Ui_UserDomainPasswordDialog {
public:
    QGridLayout* grid = nullptr;
    QLabel* heading = nullptr;
    QPushButton* headingToolTip = nullptr;
    QLabel* userNameLabel = nullptr;
    CustomLineEdit* editUserName = nullptr;
    QLabel* passwordLabel = nullptr;
    CustomLineEdit* editPassword = nullptr;
    QLabel* messageLabel = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonOk = nullptr;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("UserDomainPasswordDialog"));
        form->resize(360, 180);
        form->setMinimumHeight(180);
        form->setMaximumSize(360, 180);
        form->setFocusPolicy(Qt::StrongFocus);
        grid = new QGridLayout(form);
        auto* headingRow = new QHBoxLayout;
        heading = new QLabel(QStringLiteral("Login for Remote Computer"), form);
        heading->setObjectName(QStringLiteral("heading"));
        heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
        heading->setWordWrap(false);
        // As wide as the bold heading needs in the font at hand (the row has room to spare).
        heading->setMinimumSize(180, 35);
        heading->setMaximumHeight(35);
        headingToolTip = new QPushButton(form);
        headingToolTip->setObjectName(QStringLiteral("headingToolTip"));
        headingToolTip->setFlat(true);
        headingToolTip->setCheckable(false);
        headingToolTip->setMinimumSize(30, 30);
        headingToolTip->setMaximumSize(35, 35);
        headingToolTip->setIcon(QIcon(QStringLiteral(":icons/about")));
        headingRow->addWidget(heading);
        headingRow->addWidget(headingToolTip);
        headingRow->addStretch();
        grid->addLayout(headingRow, 0, 0, 1, 2);
        userNameLabel = new QLabel(QStringLiteral("Username:"), form);
        userNameLabel->setObjectName(QStringLiteral("userNameLabel"));
        editUserName = new CustomLineEdit(form);
        editUserName->setObjectName(QStringLiteral("editUserName"));
        grid->addWidget(userNameLabel, 1, 0);
        grid->addWidget(editUserName, 1, 1);
        passwordLabel = new QLabel(QStringLiteral("Password:"), form);
        passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
        editPassword = new CustomLineEdit(form);
        editPassword->setObjectName(QStringLiteral("editPassword"));
        editPassword->setEchoMode(QLineEdit::Password);
        grid->addWidget(passwordLabel, 2, 0);
        grid->addWidget(editPassword, 2, 1);
        messageLabel = new QLabel(form);
        messageLabel->setObjectName(QStringLiteral("messageLabel"));
        messageLabel->setTextFormat(Qt::PlainText);
        grid->addWidget(messageLabel, 3, 0, 1, 2);
        auto* buttons = new QHBoxLayout;
        buttonCancel = new QPushButton(QStringLiteral("Cancel"), form);
        buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
        buttonOk = new QPushButton(QStringLiteral("OK"), form);
        buttonOk->setObjectName(QStringLiteral("buttonOk"));
        for (QPushButton* b : {buttonCancel, buttonOk}) {
            b->setMinimumWidth(100);
            b->setMaximumSize(150, 40);
            b->setAutoDefault(true);
            buttons->addWidget(b);
        }
        buttonOk->setDefault(true);
        grid->addLayout(buttons, 4, 0, 1, 2);
        QWidget::setTabOrder(editUserName, editPassword);
        QObject::connect(editUserName, &QLineEdit::returnPressed, editPassword,
                         [field = editPassword] { field->setFocus(Qt::OtherFocusReason); });
        QObject::connect(editPassword, &QLineEdit::returnPressed, buttonOk, [ok = buttonOk] { ok->animateClick(); });
        form->setStyleSheet(
            QStringLiteral("QLineEdit { padding: 4px; border: 1px solid #CACACA; border-radius: 0px; font-size: 14px; "
                           "color: #007DBA; }"
                           "QPushButton { color: white; border-image: url(:buttons/button); }"
                           "QPushButton:hover, QPushButton:focus { border-image: url(:buttons/button-hover); }"
                           "QPushButton:pressed { border-image: url(:buttons/button-pressed); }"
                           "QPushButton#buttonOk { border-image: url(:buttons/primary-button); }"
                           "QPushButton#buttonOk:hover, QPushButton#buttonOk:focus { border-image: "
                           "url(:buttons/primary-button-hover); }"
                           "QPushButton#buttonOk:pressed { border-image: url(:buttons/primary-button-pressed); }"
                           "QPushButton#headingToolTip { border-width: 0px; margin-left: 4px;"
                           " border-image: url(:buttons/transparent-button); }"));
    }
};
