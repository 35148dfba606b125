#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The control panel's settings area: a side menu of buttons, each showing one page of the
// settings area. Extensions' pages arrive through addPage and leave through removePage; a page is
// known by its caption together with its widget, so two pages of one caption each leave on their
// own. UI thread only.
class ControlForm : public QWidget {
public:
    explicit ControlForm(QWidget* parent = nullptr);
    ~ControlForm() override;

    // Adds a side-menu button for caption that shows page (which the settings area takes over).
    virtual void addPage(const QString& caption, QWidget* page);
    // Removes the page of caption that is page, or, for a null page (destroyed first), the page of
    // caption whose widget is gone; its button goes and the widget is deleted. Anything else is
    // left alone.
    virtual void removePage(const QString& caption, QWidget* page);

    // The widget that holds the side menu and the settings pages.
    QWidget* optionsWidget() const;
    // The side-menu button of caption, or null.
    QPushButton* menuButton(const QString& caption) const;

private:
    struct Page {
        QString caption;
        QPointer<QPushButton> button;
        QPointer<QWidget> widget;
    };

    QWidget* m_options = nullptr;
    QVBoxLayout* m_menu = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::vector<Page> m_extensionPages;
};
