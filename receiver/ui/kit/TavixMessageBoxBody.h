#pragma once

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// The message box's form: icon, title, message and check box above a line and the two buttons.
class Ui_MessageBox {
public:
    QVBoxLayout* verticalLayout_3 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* modalIcon = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* modalTitle = nullptr;
    QLabel* label = nullptr;
    QCheckBox* ipCB = nullptr;
    QFrame* line = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* cancelPB = nullptr;
    QPushButton* okPB = nullptr;

    void setupUi(QWidget* form, const QString& fontFamily)
    {
        form->setObjectName(QStringLiteral("MessageBox"));
        form->setMinimumSize(400, 220);
        form->setMaximumWidth(600);
        form->setStyleSheet(
            QStringLiteral("#modalTitle{font-size:18px; font-weight:bold;}\n"
                           "QPushButton{font-family:\"%1\"; color:#FFF; border-image:url(:buttons/button) 8 8 8 8; "
                           "border-width:8px;}\n"
                           "QPushButton:hover{border-image:url(:buttons/button-hover) 8 8 8 8;}\n"
                           "QPushButton:pressed{border-image:url(:buttons/button-pressed) 8 8 8 8;}\n"
                           "#okPB{border-image:url(:buttons/primary-button) 8 8 8 8;}\n"
                           "#okPB:hover{border-image:url(:buttons/primary-button-hover) 8 8 8 8;}\n"
                           "#okPB:pressed{border-image:url(:buttons/primary-button-pressed) 8 8 8 8;}\n")
                .arg(fontFamily));
        verticalLayout_3 = new QVBoxLayout(form);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setContentsMargins(10, 10, 10, 10);
        verticalLayout_3->setSpacing(20);

        horizontalLayout_2 = new QHBoxLayout;
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(10);
        horizontalLayout_2->setContentsMargins(0, 0, 0, 10);
        modalIcon = new QLabel(form);
        modalIcon->setObjectName(QStringLiteral("modalIcon"));
        // The icon is the label's style-sheet background: a translucent label would paint no
        // background at all (the attribute implies no system background), and the area stay empty.
        modalIcon->setFixedSize(50, 50);
        horizontalLayout_2->addWidget(modalIcon, 0, Qt::AlignTop);
        verticalLayout_2 = new QVBoxLayout;
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        horizontalLayout_3 = new QHBoxLayout;
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        modalTitle = new QLabel(form);
        modalTitle->setObjectName(QStringLiteral("modalTitle"));
        modalTitle->setWordWrap(true);
        horizontalLayout_3->addWidget(modalTitle);
        verticalLayout_2->addLayout(horizontalLayout_3);
        label = new QLabel(form);
        label->setObjectName(QStringLiteral("label"));
        label->setWordWrap(true);
        verticalLayout_2->addWidget(label);
        ipCB = new QCheckBox(form);
        ipCB->setObjectName(QStringLiteral("ipCB"));
        verticalLayout_2->addWidget(ipCB);
        horizontalLayout_2->addLayout(verticalLayout_2, 1);
        verticalLayout_3->addLayout(horizontalLayout_2);

        line = new QFrame(form);
        line->setObjectName(QStringLiteral("line"));
        line->setMaximumHeight(6);
        line->setStyleSheet(QStringLiteral("background:#CCC; margin-bottom:5px;"));
        verticalLayout_3->addWidget(line);

        horizontalLayout = new QHBoxLayout;
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setContentsMargins(0, 5, 0, 0);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        cancelPB = new QPushButton(form);
        cancelPB->setObjectName(QStringLiteral("cancelPB"));
        cancelPB->setMinimumSize(83, 40);
        horizontalLayout->addWidget(cancelPB);
        okPB = new QPushButton(form);
        okPB->setObjectName(QStringLiteral("okPB"));
        okPB->setMinimumSize(83, 40);
        okPB->setDefault(true);
        horizontalLayout->addWidget(okPB);
        verticalLayout_3->addLayout(horizontalLayout);
        retranslateUi(form);
    }

    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("MessageBox", "Form"));
        modalTitle->setText(QCoreApplication::translate("MessageBox", "Warning Title"));
        label->setText(QCoreApplication::translate("MessageBox", "Warning Message"));
        ipCB->setText(QCoreApplication::translate("MessageBox", "CheckBox"));
        cancelPB->setText(QCoreApplication::translate("MessageBox", "Cancel"));
        okPB->setText(QCoreApplication::translate("MessageBox", "OK"));
    }
};

// The message box's content, the central widget of its window.
class TavixMessageBoxBody : public QWidget, public Ui_MessageBox {
public:
    explicit TavixMessageBoxBody(QWidget* parent, const QString& fontFamily) : QWidget(parent)
    {
        setupUi(this, fontFamily);
    }
};
