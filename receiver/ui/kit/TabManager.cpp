#include "receiver/ui/kit/TabManager.h"

#include <QSignalMapper>
#include <QStackedWidget>
#include <QVariant>

TabManager::TabManager(QList<QPushButton*> buttons, QStackedWidget* pages, Type type)
    : QObject(nullptr), m_buttons(std::move(buttons)), m_pages(pages), m_mapper(new QSignalMapper(this)), m_type(type)
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        QPushButton* button = m_buttons[i];
        button->setCheckable(true);
        if (m_type == SideMenu)
            button->setProperty("css", "side-menu");
        connect(button, &QPushButton::clicked, m_mapper, QOverload<>::of(&QSignalMapper::map));
        m_mapper->setMapping(button, i);
    }
    connect(m_mapper, &QSignalMapper::mappedInt, this, &TabManager::onButtonClicked);
    onButtonClicked(0);
}

void TabManager::onButtonClicked(int i)
{
    if (i < 0 || i >= m_buttons.size())
        return;
    if (m_current >= 0 && m_current < m_buttons.size())
        m_buttons[m_current]->setChecked(false);
    m_current = i;
    if (m_pages != nullptr)
        m_pages->setCurrentIndex(i);
    m_buttons[i]->setChecked(true);
    emit pageSelected(i, m_buttons[i]->text());
}
