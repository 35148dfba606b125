#pragma once

#include "receiver/ui/kit/TavixMainWindow.h"

#include <QMessageBox>
#include <QPointer>

class TavixMessageBoxBody;

// The system's message and confirmation box, a framed window of the kit: an icon, a bold title,
// the wrapped (rich) message, an optional check box and OK (Cancel when asked for). A top-level,
// application-modal window: the parent given to the constructor does not become its Qt parent.
// show() returns only once the box has been answered and destroyed; callers connect
// signalAccept() / signalReject() (emitted while it closes) before calling it. Escape answers
// Cancel when Cancel is shown, else OK; closing the window any other way is a rejection.
// UI thread only.
class TavixMessageBox : public TavixMainWindow {
    Q_OBJECT
public:
    TavixMessageBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon);
    ~TavixMessageBox() override;

    void setText(const QString& text);
    // Text from outside (a sender's) is shown as it is: markup in it is not rendered.
    void setPlainText(const QString& text);
    void setTitle(const QString& title);
    // The kind's icon, and the title: the given one or the kind's default. Question and no icon
    // count as Information.
    void setIcon(QMessageBox::Icon icon, const QString& title);
    void setType(QMessageBox::Icon icon, const QString& title);
    using TavixMainWindow::setType;
    // Shows Cancel (true) or hides it (false); either way the box stays on top.
    void setConfirmationModal(bool confirmation);
    void setOKText(const QString& text);
    void setCancelText(const QString& text);
    // The check box's text; a non-empty text shows the check box.
    void setIOText(const QString& text);
    void setIOchecked(bool checked);
    bool getIOchecked() const;

    // Sizes the box to its message (at most the body's width), centres it on its screen, shows it
    // and waits in a modal loop until the box is destroyed.
    void show();
    // The same for a notice the person may read while going on with the other windows: the box is
    // not modal, is shown without being activated (the active window keeps the keyboard focus),
    // and this returns once it is shown; it deletes itself when closed.
    void showWithoutWaiting();
    // As show(), modal alike, but returns once the box is shown, for a caller that must not wait
    // in a loop; it deletes itself when closed, and the answer comes by the signals alone.
    void showModalWithoutWaiting();

    QMessageBox::Icon iconKind() const { return m_icon; }
    QString heading() const;
    QString text() const;
    bool isAccepted() const { return m_accepted; }
    // The widget given to the constructor (not the Qt parent), or null once it is gone.
    QWidget* ownerWidget() const { return m_owner; }
    TavixMessageBoxBody* body() const { return m_body; }

    // The default title of a kind: "Information", "Warning" or "Critical".
    static QString defaultHeading(QMessageBox::Icon icon);

signals:
    void signalReject();
    void signalAccept();

public slots:
    void onOkClicked();
    void onCancelClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void fitToMessage();
    void centreOnScreen();

    QPointer<QMessageBox> m_loop;
    TavixMessageBoxBody* m_body;
    bool m_accepted = false;
    QMessageBox::Icon m_icon = QMessageBox::Information;
    QPointer<QWidget> m_owner;
};
