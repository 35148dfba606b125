#pragma once

#include <QWidget>

class QTextBrowser;

namespace Utilities {

// A read-only top-level text window (licence and privacy texts). External links open in the
// system browser. UI thread only.
class TextViewer : public QWidget {
public:
    explicit TextViewer(QWidget* parent = nullptr);

    // Plain or rich text, as Qt judges it.
    void setText(const QString& text);
    void setHtml(const QString& html);
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

} // namespace Utilities
