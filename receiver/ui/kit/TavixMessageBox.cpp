#include "TavixMessageBox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TavixMessageBox::TavixMessageBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
    : QWidget(parent, Qt::Window | Qt::Dialog), m_iconLabel(new QLabel(this)), m_heading(new QLabel(this)),
      m_text(new QLabel(this)), m_ok(new QPushButton(tr("OK"), this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    QFont bold = m_heading->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    m_heading->setFont(bold);
    m_heading->setWordWrap(true);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::RichText);
    m_iconLabel->setFixedSize(50, 50);

    auto* column = new QVBoxLayout;
    column->addWidget(m_heading);
    column->addWidget(m_text);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(m_iconLabel, 0, Qt::AlignTop);
    top->addLayout(column, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(20);
    outer->addLayout(top);
    outer->addLayout(buttons);

    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
    setIcon(icon, QString());
    setText(text);
    m_ok->setFocus();
}

TavixMessageBox::~TavixMessageBox() = default;

QString TavixMessageBox::defaultHeading(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning:
        return QStringLiteral("Warning");
    case QMessageBox::Critical:
        return QStringLiteral("Critical");
    default:
        return QStringLiteral("Information");
    }
}

void TavixMessageBox::setIcon(QMessageBox::Icon icon, const QString& heading)
{
    m_icon = icon == QMessageBox::Warning || icon == QMessageBox::Critical ? icon : QMessageBox::Information;
    const QStyle::StandardPixmap picture = m_icon == QMessageBox::Warning    ? QStyle::SP_MessageBoxWarning
                                           : m_icon == QMessageBox::Critical ? QStyle::SP_MessageBoxCritical
                                                                             : QStyle::SP_MessageBoxInformation;
    m_iconLabel->setPixmap(style()->standardIcon(picture).pixmap(48, 48));
    m_heading->setText(heading.isEmpty() ? defaultHeading(m_icon) : heading);
}

void TavixMessageBox::setText(const QString& text)
{
    m_text->setText(text);
}

void TavixMessageBox::setModal(bool modal)
{
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
}

void TavixMessageBox::show()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    QWidget::show();
    raise();
    activateWindow();
}

QString TavixMessageBox::heading() const
{
    return m_heading->text();
}

QString TavixMessageBox::text() const
{
    return m_text->text();
}
