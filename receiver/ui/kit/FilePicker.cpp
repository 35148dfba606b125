#include "receiver/ui/kit/FilePicker.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>

FilePicker::FilePicker(QWidget* parent) : QWidget(parent)
{
    m_ui.setupUi(this);
    connect(m_ui.search, &QPushButton::clicked, this, &FilePicker::chooseFile);
    connect(m_ui.lineEdit, &QLineEdit::textChanged, this, [this](const QString& text) { emit fileChanged(text); });
    connect(m_ui.lineEdit, &QLineEdit::editingFinished, this, [this] { emit fileChanged(m_ui.lineEdit->text()); });
}

void FilePicker::setPath(QString& path)
{
    m_ui.lineEdit->setText(path);
}

QString FilePicker::getPath() const
{
    return m_ui.lineEdit->text();
}

int FilePicker::cursorPosition() const
{
    return m_ui.lineEdit->cursorPosition();
}

void FilePicker::setCursorPosition(int position)
{
    m_ui.lineEdit->setCursorPosition(position);
}

void FilePicker::chooseFile()
{
    const QString title = tr("Choose File");
    const QString choice = m_mode == OpenFile
                               ? QFileDialog::getOpenFileName(this, title, m_ui.lineEdit->text(), m_filter)
                               : QFileDialog::getSaveFileName(this, title, m_ui.lineEdit->text(), m_filter);
    if (choice.isEmpty())
        return;
    m_ui.lineEdit->setText(QDir::toNativeSeparators(choice));
    emit fileChanged(choice);
}

void FilePicker::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        m_ui.lineEdit->setEnabled(isEnabled());
        m_ui.search->setEnabled(isEnabled());
    }
    QWidget::changeEvent(event);
}
