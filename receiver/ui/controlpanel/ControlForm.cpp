#include "ControlForm.h"

#include "utilities/Log/LogStream.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

ControlForm::ControlForm(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    m_options = new QWidget(this);
    m_options->setObjectName("optionsWidget");
    outer->addWidget(m_options);
    auto* row = new QHBoxLayout(m_options);
    m_menu = new QVBoxLayout;
    m_menu->addStretch();
    row->addLayout(m_menu);
    m_pages = new QStackedWidget(m_options);
    row->addWidget(m_pages, 1);
}

ControlForm::~ControlForm() = default;

void ControlForm::addPage(const QString& caption, QWidget* page)
{
    if (page == nullptr) {
        LOG_ERROR("settings page \"" << caption << "\" has no widget; not added");
        return;
    }
    auto* button = new QPushButton(caption, m_options);
    // The stretch stays last, so buttons line up from the top in the order they came.
    m_menu->insertWidget(m_menu->count() - 1, button);
    m_pages->addWidget(page);
    QPointer<QWidget> guarded(page);
    QStackedWidget* pages = m_pages;
    QObject::connect(button, &QPushButton::clicked, this, [pages, guarded] {
        if (guarded) {
            pages->setCurrentWidget(guarded);
        }
    });
    m_extensionPages.push_back({caption, button, guarded});
}

void ControlForm::removePage(const QString& caption, QWidget* page)
{
    for (auto it = m_extensionPages.begin(); it != m_extensionPages.end(); ++it) {
        const bool same = page != nullptr ? it->widget.data() == page : it->widget.isNull();
        if (it->caption != caption || !same) {
            continue;
        }
        delete it->button.data();
        if (QWidget* widget = it->widget.data()) {
            m_pages->removeWidget(widget);
            delete widget;
        }
        m_extensionPages.erase(it);
        return;
    }
    LOG_DEBUG("no settings page \"" << caption << "\" of that widget; nothing removed");
}

QWidget* ControlForm::optionsWidget() const
{
    return m_options;
}

QPushButton* ControlForm::menuButton(const QString& caption) const
{
    for (const Page& page : m_extensionPages) {
        if (page.caption == caption) {
            return page.button.data();
        }
    }
    return nullptr;
}
