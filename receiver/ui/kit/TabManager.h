#pragma once

#include <QList>
#include <QObject>
#include <QPushButton>

class QSignalMapper;
class QStackedWidget;

// Side buttons that switch the pages of a stacked widget: button i shows page i. The buttons and
// the pages stay their owners'; made without parent. UI thread only.
class TabManager : public QObject {
    Q_OBJECT
public:
    // The side-menu type gives every button the "side-menu" look of the kit's style sheet.
    enum Type { SideMenu = 0, Plain = 1 };

    TabManager(QList<QPushButton*> buttons, QStackedWidget* pages, Type type);

    int currentIndex() const { return m_current; }

signals:
    void pageSelected(int i, const QString& name);

public slots:
    void onButtonClicked(int i);

private:
    QList<QPushButton*> m_buttons;
    QStackedWidget* m_pages;
    QSignalMapper* m_mapper;
    int m_current = 0;
    Type m_type;
};
