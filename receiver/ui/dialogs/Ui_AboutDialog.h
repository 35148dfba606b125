#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// The About dialog's form: logo, product name, description and the two document buttons.
class Ui_AboutDialog {
public:
    QGridLayout* gridLayout = nullptr;
    QLabel* appIcon = nullptr;
    QLabel* appName = nullptr;
    QLabel* description = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    QPushButton* licensePB = nullptr;
    QPushButton* privacyPB = nullptr;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("AboutDialog"));
        dialog->resize(850, 500);
        QFont font = dialog->font();
        font.setPointSize(12);
        dialog->setFont(font);
        dialog->setSizeGripEnabled(false);
        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setSpacing(6);
        gridLayout->setSizeConstraint(QLayout::SetFixedSize);
        appIcon = new QLabel(dialog);
        appIcon->setObjectName(QStringLiteral("appIcon"));
        appIcon->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        appIcon->setScaledContents(false);
        appIcon->setWordWrap(false);
        gridLayout->addWidget(appIcon, 0, 0);
        appName = new QLabel(dialog);
        appName->setObjectName(QStringLiteral("appName"));
        QFont bold = appName->font();
        bold.setBold(true);
        bold.setWeight(75);
        appName->setFont(bold);
        appName->setAlignment(Qt::AlignCenter);
        gridLayout->addWidget(appName, 1, 0);
        description = new QLabel(dialog);
        description->setObjectName(QStringLiteral("description"));
        description->setMargin(25);
        description->setTextFormat(Qt::PlainText);
        gridLayout->addWidget(description, 2, 0);
        buttonRow = new QHBoxLayout;
        buttonRow->setObjectName(QStringLiteral("buttonRow"));
        licensePB = new QPushButton(dialog);
        licensePB->setObjectName(QStringLiteral("licensePB"));
        licensePB->setAutoDefault(false);
        buttonRow->addWidget(licensePB);
        privacyPB = new QPushButton(dialog);
        privacyPB->setObjectName(QStringLiteral("privacyPB"));
        privacyPB->setAutoDefault(false);
        buttonRow->addWidget(privacyPB);
        gridLayout->addLayout(buttonRow, 3, 0);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog*)
    {
        licensePB->setText(QCoreApplication::translate("AboutDialog", "View License"));
        privacyPB->setText(QCoreApplication::translate("AboutDialog", "Privacy Information"));
    }
};
