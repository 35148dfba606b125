#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

// The form of the kit's header row: the product icon and a title.
class Ui_TavixMainHeader {
public:
    QWidget* horizontalLayoutWidget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* icon = nullptr;
    QLabel* title = nullptr;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("TavixMainHeader"));
        form->resize(430, 40);
        form->setMinimumSize(430, 40);
        form->setMouseTracking(true);
        form->setStyleSheet(QStringLiteral("#icon {background-image:url(:/icons/vorda-logo) ; background-repeat: "
                                           "repeat-xy;}\n#title {color:#FFF; font-size:15px; }"));
        horizontalLayoutWidget = new QWidget(form);
        horizontalLayoutWidget->setObjectName(QStringLiteral("horizontalLayoutWidget"));
        horizontalLayoutWidget->setGeometry(0, 0, 430, 42);
        horizontalLayout = new QHBoxLayout(horizontalLayoutWidget);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(8);
        horizontalLayout->setContentsMargins(8, 0, 0, 0);
        icon = new QLabel(horizontalLayoutWidget);
        icon->setObjectName(QStringLiteral("icon"));
        icon->setFixedSize(24, 24);
        horizontalLayout->addWidget(icon);
        title = new QLabel(horizontalLayoutWidget);
        title->setObjectName(QStringLiteral("title"));
        title->setMinimumSize(380, 40);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        horizontalLayout->addWidget(title);
        retranslateUi(form);
    }

    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("TavixMainHeader", "Form"));
        title->setText(QCoreApplication::translate("TavixMainHeader", "Arvenic Farlume"));
    }
};

// The header row of a framed window: icon and title. Made without parent; the window that shows
// it reparents it (TavixMainWindow::setHeader). UI thread only.
class TavixMainHeader : public QWidget, public Ui_TavixMainHeader {
    Q_OBJECT
public:
    explicit TavixMainHeader(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
