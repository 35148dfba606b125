#pragma once

#include <QMessageBox>
#include <QWidget>

class QLabel;
class QPushButton;

// The branded message window: an icon, a bold heading, the (rich) message text and an OK button.
// A top-level window; the parent given to the constructor is its Qt parent, so it is owned by it
// and takes its window icon from it. It deletes itself when it is closed. UI thread only.
//
// This is the part of the styled window kit that the error table needs; the kit's framed window,
// confirmation look and button texts come with the kit itself.
class TavixMessageBox : public QWidget {
    Q_OBJECT
public:
    TavixMessageBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon);
    ~TavixMessageBox() override;

    // The kind's picture and the heading: the given one, or the kind's default heading
    // ("Information", "Warning", "Critical"; any other kind counts as Information).
    void setIcon(QMessageBox::Icon icon, const QString& heading);
    void setText(const QString& text);
    // Application-modal (true) or not modal (false).
    void setModal(bool modal);
    // Shows, raises and activates the box in the middle of its screen; does not wait.
    void show();

    QMessageBox::Icon iconKind() const { return m_icon; }
    QString heading() const;
    QString text() const;

    // The default heading of a kind.
    static QString defaultHeading(QMessageBox::Icon icon);

private:
    QMessageBox::Icon m_icon = QMessageBox::Information;
    QLabel* m_iconLabel;
    QLabel* m_heading;
    QLabel* m_text;
    QPushButton* m_ok;
};
