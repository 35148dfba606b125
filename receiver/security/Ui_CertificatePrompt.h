/*
 * Builds the prompt's widget tree in code and leaves the pointers public, so that the dialog using
 * the form can fill in texts and show or hide sections. The pointers are null until setupUi has
 * run, which has to happen once per dialog, before any of them is used. The widgets end up as
 * children of the dialog, so Qt deletes them with it and the form itself owns nothing. Clicks on
 * the answer buttons go straight to the dialog's accept and reject.
 */
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// The certificate prompt's form: header with the user-guide link, the findings, the collapsible
// details with their "More Details" row, the question and the answer buttons.
class Ui_CertificatePrompt {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* header = nullptr;
    QLabel* certificateImage = nullptr;
    QLabel* label = nullptr;
    QLabel* userGuideLabel = nullptr;
    QGroupBox* certificateErrorsWidget = nullptr;
    QTextEdit* errorsTextEdit = nullptr;
    QWidget* detailsWidget = nullptr;
    QFrame* line_3 = nullptr;
    QLabel* label_3 = nullptr;
    QPushButton* expandButton = nullptr;
    QFrame* line_2 = nullptr;
    QGroupBox* certificateDetailsWidget = nullptr;
    QTextEdit* detailsTextEdit = nullptr;
    QDialogButtonBox* extraInfoButtonBox = nullptr;
    QLabel* certificateButtonsLabel = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Shared by the findings and the details boxes, so both behave alike: text that can be
    // selected with the mouse but not edited. The parent owns the returned widget; the caller
    // still has to put it in a layout.
    static QTextEdit* readOnlyText(QWidget* parent, const char* name)
    {
        auto* edit = new QTextEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setFrameShape(QFrame::NoFrame);
        // Keeps the Tab key moving between the buttons instead of stopping in a text box.
        edit->setFocusPolicy(Qt::NoFocus);
        // Lets the size hint follow the text, so a short list of findings does not claim the room
        // of a full editor.
        edit->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        // Has to come after setReadOnly, which sets the interaction flags itself and would drop
        // the link access given here.
        edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        return edit;
    }

    void setupUi(QDialog* dialog)
    {
        // Object names are what findChild and style sheet selectors go by, so renaming one can
        // break a lookup that the compiler does not check.
        dialog->setObjectName(QStringLiteral("CertificatePrompt"));
        dialog->setModal(true);
        dialog->setWindowTitle(QStringLiteral("Tavix Arvenic Farlume"));
        // Constructed with the dialog, this becomes its top-level layout; the sections appear from
        // top to bottom in the order they are added below.
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setSpacing(2);
        verticalLayout->setContentsMargins(10, 10, 10, 10);

        header = new QWidget(dialog);
        auto* headerRow = new QHBoxLayout(header);
        certificateImage = new QLabel(header);
        certificateImage->setObjectName(QStringLiteral("certificateImage"));
        certificateImage->setMinimumSize(40, 40);
        // Made without a parent; addLayout below hands it to headerRow, which then owns it.
        auto* headerText = new QVBoxLayout;
        label = new QLabel(QStringLiteral("Welcome to Farlume."), header);
        label->setObjectName(QStringLiteral("label"));
        userGuideLabel = new QLabel(header);
        userGuideLabel->setObjectName(QStringLiteral("userGuideLabel"));
        userGuideLabel->setWordWrap(true);
        userGuideLabel->setTextFormat(Qt::RichText);
        // The link's target is a plain word, not an address. QLabel opens no links by itself
        // unless told to, so a click just emits linkActivated with "UserGuid", and a handler has
        // to compare with exactly that text.
        userGuideLabel->setText(QStringLiteral(
            "The authenticity of the sender can't be verified. Check how to verify in the <a href=\"UserGuid\">"
            "<span style=\"text-decoration: underline; color:#0000ff;\">Farlume User Guide </span></a>."));
        headerText->addWidget(label);
        headerText->addWidget(userGuideLabel);
        headerRow->addWidget(certificateImage);
        headerRow->addLayout(headerText);
        verticalLayout->addWidget(header);

        certificateErrorsWidget = new QGroupBox(QStringLiteral("Certificate Errors"), dialog);
        certificateErrorsWidget->setObjectName(QStringLiteral("certificateErrorsWidget"));
        auto* errorsLayout = new QVBoxLayout(certificateErrorsWidget);
        errorsTextEdit = readOnlyText(certificateErrorsWidget, "errorsTextEdit");
        errorsLayout->addWidget(errorsTextEdit);
        verticalLayout->addWidget(certificateErrorsWidget);

        detailsWidget = new QWidget(dialog);
        detailsWidget->setObjectName(QStringLiteral("detailsWidget"));
        auto* detailsColumn = new QVBoxLayout(detailsWidget);
        line_3 = new QFrame(detailsWidget);
        line_3->setFrameShape(QFrame::HLine);
        auto* detailsRow = new QHBoxLayout;
        label_3 = new QLabel(QStringLiteral("Certificate Details"), detailsWidget);
        expandButton = new QPushButton(detailsWidget);
        expandButton->setObjectName(QStringLiteral("expandButton"));
        // The button has no caption and is drawn from an image, so its size has to be given here.
        expandButton->setFixedSize(37, 25);
        expandButton->setStyleSheet(
            QStringLiteral("QPushButton { border-image: url(:/buttons/collapse-modal); }"
                           "QPushButton:hover { border-image: url(:buttons/collapse-modal-hover); }"));
        detailsRow->addWidget(label_3);
        detailsRow->addWidget(expandButton);
        line_2 = new QFrame(detailsWidget);
        line_2->setFrameShape(QFrame::HLine);
        // The order of these three calls puts one rule above the caption row and one below it.
        detailsColumn->addWidget(line_3);
        detailsColumn->addLayout(detailsRow);
        detailsColumn->addWidget(line_2);
        verticalLayout->addWidget(detailsWidget);

        certificateDetailsWidget = new QGroupBox(QStringLiteral("Certificate Details"), dialog);
        certificateDetailsWidget->setObjectName(QStringLiteral("certificateDetailsWidget"));
        auto* certificateColumn = new QVBoxLayout(certificateDetailsWidget);
        detailsTextEdit = readOnlyText(certificateDetailsWidget, "detailsTextEdit");
        // Starts without buttons; whoever uses the form adds them.
        extraInfoButtonBox = new QDialogButtonBox(certificateDetailsWidget);
        extraInfoButtonBox->setObjectName(QStringLiteral("extraInfoButtonBox"));
        certificateColumn->addWidget(detailsTextEdit);
        certificateColumn->addWidget(extraInfoButtonBox);
        verticalLayout->addWidget(certificateDetailsWidget);

        certificateButtonsLabel = new QLabel(dialog);
        certificateButtonsLabel->setObjectName(QStringLiteral("certificateButtonsLabel"));
        certificateButtonsLabel->setWordWrap(true);
        // Plain text shows any markup in the question literally, unlike the rich text of the
        // user-guide label.
        certificateButtonsLabel->setTextFormat(Qt::PlainText);
        verticalLayout->addWidget(certificateButtonsLabel);

        buttonBox = new QDialogButtonBox(Qt::Horizontal, dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        // Yes and YesToAll both carry Qt's yes role, so both emit accepted and close the dialog
        // with the same result code. To tell them apart, a caller has to look at which button was
        // clicked. No emits rejected.
        buttonBox->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::YesToAll | QDialogButtonBox::No);
        verticalLayout->addWidget(buttonBox);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    }
};
