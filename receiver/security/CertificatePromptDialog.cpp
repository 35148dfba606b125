/*
 * Shows the findings and certificate details of one chain and records whether the person chose an
 * answer. The caller fills it through the setter and populate methods before exec(), because
 * showEvent measures the findings text to size the window. The button slots set the selected flag,
 * which separates a real answer from a window that was merely closed. Text from outside is escaped
 * before it goes into the rich-text fields.
 */
#include "CertificatePromptDialog.h"

#include "Ui_CertificatePrompt.h"

#include "utilities/HelpViewer/CertificateDialogFactory.h"

#include <QAbstractTextDocumentLayout>
#include <QLayout>
#include <QPixmap>
#include <QShowEvent>

#include <algorithm>

namespace Security {

namespace {

// The one piece of markup the finding lines carry (see CertificatePrompt::errorLines).
const QString kFatalMark = QStringLiteral("<b>Fatal:</b> ");

// Finding lines can contain the sender's address, so all but a leading fatal mark is escaped:
// "<b>Fatal:</b> a<b" becomes "<b>Fatal:</b> a&lt;b". The mark must match the text
// CertificatePrompt::errorLines writes, trailing space included, or the tag would show as plain
// characters.
QString errorHtml(const QString& line)
{
    return line.startsWith(kFatalMark) ? kFatalMark + line.mid(kFatalMark.size()).toHtmlEscaped()
                                       : line.toHtmlEscaped();
}

} // namespace

CertificatePromptDialog::CertificatePromptDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_form(std::make_unique<Ui_CertificatePrompt>())
{
    // Has to come first: it creates the widgets that the lines below reach through m_form.
    m_form->setupUi(this);
    m_form->certificateImage->setPixmap(QPixmap(QStringLiteral(":/icons/warning2")));
    m_form->certificateDetailsWidget->hide();
    m_form->userGuideLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                                    Qt::LinksAccessibleByKeyboard);
    QPushButton* always = m_form->buttonBox->button(QDialogButtonBox::YesToAll);
    always->setText(QStringLiteral("Always Accept"));
    // This button has a yes role, so the box emits accepted for it as well; its own slot is what
    // sets the AcceptAlways result.
    connect(always, &QPushButton::clicked, this, &CertificatePromptDialog::alwaysButtonSlot);
    auto* details = new QPushButton(QStringLiteral("More Details"));
    details->setObjectName(QStringLiteral("moreDetailsButton"));
    // The help role makes the box emit neither accepted nor rejected, so looking at the details
    // doesn't count as an answer.
    m_form->extraInfoButtonBox->addButton(details, QDialogButtonBox::HelpRole);
    connect(details, &QPushButton::clicked, this, &CertificatePromptDialog::detailsButtonSlot);
    connect(m_form->expandButton, &QPushButton::clicked, this, &CertificatePromptDialog::expand);
    // The width stays at 420; showEvent and expand replace only the height.
    setFixedSize(420, 280);
    connect(m_form->buttonBox, &QDialogButtonBox::accepted, this, &CertificatePromptDialog::yesNoButtonSlot);
    connect(m_form->buttonBox, &QDialogButtonBox::rejected, this, &CertificatePromptDialog::yesNoButtonSlot);
    connect(m_form->userGuideLabel, &QLabel::linkActivated, this, [this] { emit signalOpenUserGuide(); });
    setStyleSheet(QStringLiteral(
        "QDialog { background: white; } QWidget { color: black; font-size: 13px; }"
        "QWidget:disabled { color: #E1E1E1; }"
        // The pictures keep their rounded 8-pixel edges (sliced, as the message box's buttons):
        // stretched whole into a button of the text's height they look cut off. Border and padding
        // make the 15-pixel side insets.
        "QDialogButtonBox QPushButton { color: white; border-width: 8px; padding-left: 7px; padding-right: 7px;"
        " border-image: url(:buttons/primary-button) 8 8 8 8; }"
        "QDialogButtonBox QPushButton:hover, QDialogButtonBox QPushButton:focus {"
        " border-image: url(:buttons/primary-button-hover) 8 8 8 8; }"
        "QDialogButtonBox QPushButton:pressed { border-image: url(:buttons/primary-button-pressed) 8 8 8 8; }"
        "QDialogButtonBox QPushButton:disabled { border-image: url(:buttons/primary-button-disabled) 8 8 8 8; }"));
}

// Defined here, where Ui_CertificatePrompt is a complete type, as deleting it through the
// unique_ptr requires.
CertificatePromptDialog::~CertificatePromptDialog() = default;

void CertificatePromptDialog::setCertificate(const QString& pemText)
{
    m_certificate = pemText;
    std::string text = pemText.toStdString();
    m_panel = Utilities::CertificateDialogFactory::create(text, this);
}

// Puts the lines above a bulleted list of the items. The line "Sender address: h" with the item
// "CN : a<b" gives "Sender address: h<ul><li>CN : a&lt;b</li></ul>". Both are escaped, since names
// and values from a certificate could otherwise act as markup.
QString CertificatePromptDialog::htmlList(const QStringList& items, const QStringList& lines)
{
    QStringList escaped;
    for (const QString& line : lines) {
        escaped << line.toHtmlEscaped();
    }
    QString html = escaped.join(QStringLiteral("<br>"));
    html += QStringLiteral("<ul>");
    for (const QString& item : items) {
        html += QStringLiteral("<li>") + item.toHtmlEscaped() + QStringLiteral("</li>");
    }
    return html + QStringLiteral("</ul>");
}

void CertificatePromptDialog::populateErrors(const QStringList& errors)
{
    QString html = QStringLiteral("<ul>");
    for (const QString& error : errors) {
        html += QStringLiteral("<li>") + errorHtml(error) + QStringLiteral("</li>");
    }
    // Inserts at the cursor and doesn't clear the field, so a second call would add a second list.
    m_form->errorsTextEdit->insertHtml(html + QStringLiteral("</ul>"));
}

// Expects only the attribute lines; host and fingerprint come as separate arguments, and the PEM
// text goes to setCertificate.
void CertificatePromptDialog::populateCertInfo(const QStringList& lines, const QString& address,
                                               const QString& fingerprint)
{
    m_form->detailsTextEdit->insertHtml(htmlList(lines, {QStringLiteral("Sender address: ") + address,
                                                         QStringLiteral("Certificate fingerprint: ") + fingerprint}));
}

void CertificatePromptDialog::setPromptText(const QString& text)
{
    m_form->certificateButtonsLabel->setText(text);
}

void CertificatePromptDialog::disableCertificateAccept()
{
    for (const auto which : {QDialogButtonBox::YesToAll, QDialogButtonBox::Yes}) {
        QPushButton* button = m_form->buttonBox->button(which);
        // The box gives up the button without destroying it, so it is deleted here. With both yes
        // buttons gone, the one left to answer with is No, which is relabelled below.
        m_form->buttonBox->removeButton(button);
        delete button;
    }
    m_form->buttonBox->button(QDialogButtonBox::No)->setText(QStringLiteral("Close"));
}

// The document's height depends on how its text wraps at the current width. The added 1 makes up
// for the cut to a whole number: margins of 1 and 1 with a document of 100.4 give 103.4, so 103,
// not less than the 102.4 needed.
int CertificatePromptDialog::contentHeight(QTextEdit* edit)
{
    const QMargins margins = edit->contentsMargins();
    return static_cast<int>(margins.top() + edit->document()->documentLayout()->documentSize().height() +
                            margins.bottom() + 1);
}

void CertificatePromptDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const int errors = contentHeight(m_form->errorsTextEdit);
    m_form->errorsTextEdit->setFixedHeight(errors);
    // The findings field gets its height first, so that the layout's hint includes it. With
    // findings 90 high and a hint of 400, the window takes 400 rather than 370.
    setFixedHeight(std::max(errors + 280, laidOutHeight()));
}

int CertificatePromptDialog::laidOutHeight() const
{
    // The fixed allowance fits the platform's smaller fonts; where the texts wrap to more lines,
    // the layout would squeeze the answer buttons below their pictures' height instead.
    layout()->activate();
    return layout()->sizeHint().height();
}

// Swaps the short view for the detailed one; nothing in this class swaps it back. The heights are
// measured after the swap: details of 200, findings of 90 and a button row of 30 ask for 600,
// unless the layout needs more.
void CertificatePromptDialog::expand()
{
    m_form->detailsWidget->hide();
    m_form->certificateDetailsWidget->show();
    const int details = contentHeight(m_form->detailsTextEdit);
    const int errors = contentHeight(m_form->errorsTextEdit);
    m_form->detailsTextEdit->setFixedHeight(details);
    setFixedHeight(std::max(details + errors + m_form->extraInfoButtonBox->sizeHint().height() + 280, laidOutHeight()));
    m_form->buttonBox->clearFocus();
}

// Only records that a button was pressed and doesn't close the dialog itself. Without the flag,
// onPromptForCertificate treats the result as a refusal.
void CertificatePromptDialog::yesNoButtonSlot()
{
    m_selected = true;
}

void CertificatePromptDialog::alwaysButtonSlot()
{
    m_selected = true;
    // Ends exec() with the one code that makes the caller both accept and save.
    done(AcceptAlways);
}

void CertificatePromptDialog::detailsButtonSlot()
{
    // Without a panel from setCertificate the click does nothing.
    if (m_panel) {
        m_panel->showCertificateDetails();
    }
}

} // namespace Security
