#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// The spin box's form: "-", the value and "+" on a bordered background.
class Ui_CustomSpinbox {
public:
    QWidget* background = nullptr;
    QWidget* horizontalLayoutWidget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* decreasePB = nullptr;
    QLineEdit* currentValue = nullptr;
    QPushButton* increasePB = nullptr;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("CustomSpinbox"));
        form->resize(135, 30);
        background = new QWidget(form);
        background->setObjectName(QStringLiteral("background"));
        background->setGeometry(0, 0, 120, 30);
        background->setAttribute(Qt::WA_StyledBackground);
        background->setStyleSheet(QStringLiteral("#background{border:1px solid #DADADA;}"));
        horizontalLayoutWidget = new QWidget(form);
        horizontalLayoutWidget->setObjectName(QStringLiteral("horizontalLayoutWidget"));
        horizontalLayoutWidget->setGeometry(1, 0, 128, 30);
        horizontalLayout = new QHBoxLayout(horizontalLayoutWidget);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        const QString buttonStyle = QStringLiteral(
            "QPushButton{color:#FFF; font-size:16px; background:#0096D6; border:0px; border-image:url();}\n"
            "QPushButton:hover{background:#006699;}\n"
            "QPushButton:pressed{background:#004F75;}\n"
            "QPushButton:!enabled{background:#CCC;}");
        decreasePB = new QPushButton(horizontalLayoutWidget);
        decreasePB->setObjectName(QStringLiteral("decreasePB"));
        decreasePB->setFixedSize(28, 28);
        decreasePB->setStyleSheet(buttonStyle);
        horizontalLayout->addWidget(decreasePB);
        currentValue = new QLineEdit(horizontalLayoutWidget);
        currentValue->setObjectName(QStringLiteral("currentValue"));
        currentValue->setMinimumSize(65, 28);
        currentValue->setAlignment(Qt::AlignCenter);
        currentValue->setStyleSheet(
            QStringLiteral("font-size:16px; background:#FFF; border:0px; border-top:1px solid #DADADA; "
                           "border-bottom:1px solid #DADADA; margin-top:1px; margin-bottom:1px;"));
        horizontalLayout->addWidget(currentValue);
        increasePB = new QPushButton(horizontalLayoutWidget);
        increasePB->setObjectName(QStringLiteral("increasePB"));
        increasePB->setFixedSize(28, 28);
        increasePB->setStyleSheet(buttonStyle);
        horizontalLayout->addWidget(increasePB);
        retranslateUi(form);
    }

    void retranslateUi(QWidget*)
    {
        decreasePB->setText(QStringLiteral("-"));
        currentValue->setText(QStringLiteral("0"));
        increasePB->setText(QStringLiteral("+"));
    }
};
