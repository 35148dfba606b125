#pragma once

#include "receiver/ui/kit/TavixMainWindow.h"

#include <QSize>

// The frameless variant of the framed window: its own 40-pixel header row with working minimise
// and close buttons; closing only hides it, so it stays until its owner deletes it. UI thread
// only.
class TavixMainWindowSenderGui : public TavixMainWindow {
    Q_OBJECT
public:
    static const QSize HEADER_SIZE;

    TavixMainWindowSenderGui();

    void prepareTitlebar() override;
    void showMinimizeAndCloseButtons() override;
    void showCloseButton() override;
    void showCloseButtonAndPutWindowOnTop() override;

    void showHeader();
    void setCollabAppearance();
    void adjustCloseButtonPosition();

protected:
    void closeEvent(QCloseEvent* event) override;
};
