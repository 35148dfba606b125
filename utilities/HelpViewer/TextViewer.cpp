/*
 * Wraps a text browser that fills its own window and passes content straight to it.
 */
#include "TextViewer.h"

#include <QHBoxLayout>
#include <QTextBrowser>

namespace Utilities {

// Qt::Window keeps this a separate window even with a parent, which then still owns and deletes
// it.
TextViewer::TextViewer(QWidget* parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setReadOnly(true);
    m_browser->setOpenExternalLinks(true);
    m_browser->setFont(QFont(QStringLiteral("Serif"), 11));
}

void TextViewer::setText(const QString& text)
{
    m_browser->setText(text);
}

void TextViewer::setHtml(const QString& html)
{
    m_browser->setHtml(html);
}

} // namespace Utilities
