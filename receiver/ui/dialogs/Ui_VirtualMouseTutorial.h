#pragma once

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// The virtual-mouse explanation's form: title and close button, the picture between two lines,
// and the check box beside OK.
class Ui_VirtualMouseTutorial {
public:
    QWidget* centralWidget = nullptr;
    QWidget* verticalLayoutWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* title = nullptr;
    QPushButton* closePB = nullptr;
    QLabel* spc02 = nullptr;
    QLabel* virtualMouseTutorial = nullptr;
    QLabel* spc01 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QCheckBox* VirtualMouseTutorialEnabledCB = nullptr;
    QPushButton* okPB = nullptr;

    void setupUi(QWidget* form, const QString& fontFamily)
    {
        form->setObjectName(QStringLiteral("VirtualMouseTutorial"));
        form->resize(735, 500);
        form->setStyleSheet(
            QStringLiteral(
                "*{font-family:\"%1\"; font-size:14px; background:transparent;}\n"
                "QWidget#centralWidget{background-color:#FFF; border: 1px solid #5A5A5A;}\n"
                "QLabel#title {font-size:18px;}\n"
                "QLabel#virtualMouseTutorial{background-image:url(:/background/virtualMouseTutorialImage);}\n"
                "QLabel#spc01,QLabel#spc02{background-color:#ccc;}\n"
                "#okPB{border:5px solid #F00;  border-image: url(:buttons/primary-button); "
                "background-color:rgba(0,0,0,0); padding:3px; ; color:#FFF; }\n"
                "#okPB:hover, #okPB:focus { border-image: url(:buttons/primary-button-hover);}\n"
                "#okPB:pressed{ border-image: url(:buttons/primary-button-pressed);}\n"
                "#closePB{background-color:transparent; border-image: url(); border:0px solid #F00; padding:0px; "
                "font-size:14px; background-image:url(:/buttons/tutorial-close);}\n"
                "#closePB:hover, #closePB:focus{background-position:top right;}\n"
                "#closePB:checked{background-position:top right;}\n"
                "#closePB:pressed{background-position:bottom left;}\n"
                "#closePB:!enabled{background-position:bottom right;}")
                .arg(fontFamily));
        centralWidget = new QWidget(form);
        centralWidget->setObjectName(QStringLiteral("centralWidget"));
        centralWidget->setGeometry(0, 0, 735, 500);
        centralWidget->setAttribute(Qt::WA_StyledBackground);
        verticalLayoutWidget = new QWidget(centralWidget);
        verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
        verticalLayoutWidget->setGeometry(0, 0, 730, 500);
        verticalLayoutWidget->setMaximumSize(730, 500);
        verticalLayout = new QVBoxLayout(verticalLayoutWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(10, 10, 10, 9);
        horizontalLayout = new QHBoxLayout;
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        title = new QLabel(verticalLayoutWidget);
        title->setObjectName(QStringLiteral("title"));
        horizontalLayout->addWidget(title);
        closePB = new QPushButton(verticalLayoutWidget);
        closePB->setObjectName(QStringLiteral("closePB"));
        closePB->setFixedSize(40, 40);
        horizontalLayout->addWidget(closePB);
        verticalLayout->addLayout(horizontalLayout);
        spc02 = separator(verticalLayoutWidget, "spc02");
        virtualMouseTutorial = new QLabel(verticalLayoutWidget);
        virtualMouseTutorial->setObjectName(QStringLiteral("virtualMouseTutorial"));
        virtualMouseTutorial->setMinimumSize(720, 300);
        verticalLayout->addWidget(virtualMouseTutorial);
        spc01 = separator(verticalLayoutWidget, "spc01");
        horizontalLayout_2 = new QHBoxLayout;
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        VirtualMouseTutorialEnabledCB = new QCheckBox(verticalLayoutWidget);
        VirtualMouseTutorialEnabledCB->setObjectName(QStringLiteral("VirtualMouseTutorialEnabledCB"));
        horizontalLayout_2->addWidget(VirtualMouseTutorialEnabledCB);
        okPB = new QPushButton(verticalLayoutWidget);
        okPB->setObjectName(QStringLiteral("okPB"));
        okPB->setMinimumSize(80, 40);
        okPB->setMaximumWidth(80);
        horizontalLayout_2->addWidget(okPB);
        verticalLayout->addLayout(horizontalLayout_2);
        retranslateUi(form);
    }

    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("VirtualMouseTutorial", "Form"));
        title->setText(QCoreApplication::translate("VirtualMouseTutorial", "How to use the Virtual Mouse Mode"));
        VirtualMouseTutorialEnabledCB->setText(
            QCoreApplication::translate("VirtualMouseTutorial", "Don't show this again"));
        okPB->setText(QCoreApplication::translate("VirtualMouseTutorial", "OK"));
    }

private:
    QLabel* separator(QWidget* parent, const char* name)
    {
        auto* line = new QLabel(parent);
        line->setObjectName(QString::fromLatin1(name));
        line->setMaximumHeight(1);
        verticalLayout->addWidget(line);
        return line;
    }
};
