#pragma once

#include "receiver/ui/kit/CustomLineEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// The change-password form: user name (read only), old, new and confirmed new password, a message
// line for refused input and the Cancel / OK row.
class Ui_ChangePasswordDialog {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* grid = nullptr;
    QLabel* userNameLabel = nullptr;
    CustomLineEdit* editUserName = nullptr;
    QLabel* passwordLabel = nullptr;
    CustomLineEdit* editOldPassword = nullptr;
    QLabel* newPasswordLabel = nullptr;
    CustomLineEdit* editNewPassword = nullptr;
    QLabel* confirmNewPasswordLabel = nullptr;
    CustomLineEdit* editConfirmNewPassword = nullptr;
    QLabel* messageLabel = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonOk = nullptr;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("ChangePasswordDialog"));
        form->setFixedSize(400, 285);
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setSpacing(20);
        verticalLayout->setContentsMargins(15, 15, 15, 15);
        grid = new QGridLayout;
        grid->setVerticalSpacing(12);
        const auto row = [&](int r, QLabel*& label, const char* labelName, const char* text, CustomLineEdit*& edit,
                             const char* editName) {
            label = new QLabel(QString::fromLatin1(text), form);
            label->setObjectName(QString::fromLatin1(labelName));
            edit = new CustomLineEdit(form);
            edit->setObjectName(QString::fromLatin1(editName));
            edit->setMinimumHeight(30);
            grid->addWidget(label, r, 0);
            grid->addWidget(edit, r, 1);
        };
        row(0, userNameLabel, "userNameLabel", "User name:", editUserName, "editUserName");
        row(1, passwordLabel, "passwordLabel", "Old Password:", editOldPassword, "editOldPassword");
        row(2, newPasswordLabel, "newPasswordLabel", "New Password:", editNewPassword, "editNewPassword");
        row(3, confirmNewPasswordLabel, "confirmNewPasswordLabel", "Confirm New Password:", editConfirmNewPassword,
            "editConfirmNewPassword");
        editUserName->setEnabled(false);
        verticalLayout->addLayout(grid);
        messageLabel = new QLabel(form);
        messageLabel->setObjectName(QStringLiteral("messageLabel"));
        messageLabel->setTextFormat(Qt::PlainText);
        verticalLayout->addWidget(messageLabel);
        buttonLayout = new QHBoxLayout;
        buttonLayout->setSpacing(20);
        buttonLayout->addStretch();
        buttonCancel = new QPushButton(QStringLiteral("Cancel"), form);
        buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
        buttonOk = new QPushButton(QStringLiteral("OK"), form);
        buttonOk->setObjectName(QStringLiteral("buttonOk"));
        buttonCancel->setAutoDefault(true);
        buttonOk->setAutoDefault(true);
        buttonOk->setDefault(true);
        buttonLayout->addWidget(buttonCancel);
        buttonLayout->addWidget(buttonOk);
        verticalLayout->addLayout(buttonLayout);
        form->setStyleSheet(
            QStringLiteral("QLineEdit { padding: 4px; border: 1px solid #CACACA; border-radius: 0px; font-size: 14px; "
                           "color: #007DBA; }"
                           "QPushButton { color: white; border-image: url(:buttons/button); }"
                           "QPushButton:hover, QPushButton:focus { border-image: url(:buttons/button-hover); }"
                           "QPushButton:pressed { border-image: url(:buttons/button-pressed); }"
                           "QPushButton#buttonOk { border-image: url(:buttons/primary-button); }"
                           "QPushButton#buttonOk:hover, QPushButton#buttonOk:focus { border-image: "
                           "url(:buttons/primary-button-hover); }"
                           "QPushButton#buttonOk:pressed { border-image: url(:buttons/primary-button-pressed); }"));
    }
};
