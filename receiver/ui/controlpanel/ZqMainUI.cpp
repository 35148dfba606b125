#include "ZqMainUI.h"

#include "QuasiLineEditReceiver.h"
#include "StatusWidget.h"
#include "Ui_OptionsWidget.h"
#include "ZqStatusEvent.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/director/contract/IUiDirector.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/VolumeControl.h"
#include "receiver/shell/Error.h"
#include "receiver/ui/dialogs/QualityValueBubble.h"
#include "receiver/ui/dialogs/TutorialViewer.h"
#include "receiver/ui/kit/CustomLineEdit.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/receiver/QProperty.h"
#include "receiver/ui/receiver/UserProperties.h"

#include "utilities/HelpViewer/FileViewerException.h"
#include "utilities/HelpViewer/HelpViewer.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QDesktopServices>
#include <QImage>
#include <QImageReader>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpacerItem>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace Receiver {

namespace {

// The product survey; the program only opens it in the system browser.
const char* const kFeedbackUrl = "https://feedback.tavix.example/receiver";

// A header picture with a side beyond this is not decoded: it cannot be a header, and decoding it
// could take more memory than the whole program.
constexpr int kLargestHeaderSide = 4096;

// The launcher rows' outer spacers become margins of this width.
constexpr int kRowMargin = 15;

// A plain QObject with no parent, so it may exist before the Qt application and after it.
VolumeControl g_volumeControl;

} // namespace

VolumeControl& ZqMainUI::volumeControl()
{
    return g_volumeControl;
}

const QSize ZqMainUI::NORMAL_LAUNCHER_SIZE(610, 185);
const QSize ZqMainUI::DIRECTORY_LAUNCHER_SIZE(610, 225);
const char* const ZqMainUI::HEADER_PICTURE = "macHeaderBackground700x50.png";
// The old header's height; wider than the launcher in every mode, so the band always spans it.
const QSize ZqMainUI::HEADER_BAND_SIZE(700, 50);

ZqMainUI::ZqMainUI(IUiDirector* director, TavixMainWindow* window, Qt::WindowFlags flags)
    : ControlForm(window, flags), m_director(director)
{
    setObjectName("ZqMainUI");
    m_qualityBubble = new QualityValueBubble(optionsWidget());
    setupMainWidget();
    m_helpViewer.reset(Utilities::HelpViewerFactory().createHelpViewer());
    if (Ui_OptionsWidget* options = optionsForm()) {
        options->settingsButton7->hide();
    }
    saveOptionTooltips();
    adjustSettingsForm();
    setupLauncherGeometry();
    if (Globals::directoryModeReceiver) {
        QCheckBox* compression = optionsForm()->reduceBandwidthCheckBox;
        if (compression->isEnabled()) {
            compression->setEnabled(false);
        }
        compression->setToolTip(tr("Directory Mode doesn't support Advanced Video Compression on Sender."));
        setReduceBandwidthChecked(false);
    }
    if (!UserProperties::get<bool>("Network.TavixSwiftlane.Available")) {
        QCheckBox* swiftlane = optionsForm()->tavixSwiftlaneCheckBox;
        swiftlane->setEnabled(false);
        swiftlane->setChecked(false);
        swiftlane->setToolTip(tr("Insufficient system settings for Tavix Swiftlane. Please refer to the user guide."));
        swiftlane->setStyleSheet(QStringLiteral("QCheckBox { color : red; };"));
    }
    updateStats(0, 0);
    updateVessaUdpStats(0, 0, 0);
}

ZqMainUI::~ZqMainUI()
{
    m_helpViewer.reset();
    delete m_statusWidget;
    m_statusWidget = nullptr;
}

void ZqMainUI::setupLauncherGeometry()
{
    // The state machine is built by now and its Home state keeps the size it was built with;
    // fixLauncherSize reads this value each time Home is entered, so the window still ends here.
    LAUNCHER_SIZE = isDirectoryOrEmbedded() ? DIRECTORY_LAUNCHER_SIZE : NORMAL_LAUNCHER_SIZE;

    // The application's menu bar offers options, about and help, so the header with its buttons
    // gives way to a plain band.
    mainHeader->hide();
    m_headerLabel = new QLabel(this);
    m_headerLabel->setObjectName(QStringLiteral("headerBackground"));
    // The band is wider than the panel: it must not widen the layout, only be cut at the right.
    m_headerLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_headerLabel->setFixedHeight(HEADER_BAND_SIZE.height());
    m_headerLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_headerLabel->setPixmap(headerPicture(QString::fromStdString(Globals::APPLICATION_PATH + Globals::RESOURCES_PATH) +
                                           QLatin1String(HEADER_PICTURE)));
    mainLayout->insertWidget(0, m_headerLabel);

    // Preferred spacers beside a widget that may grow keep their width: margins at the rows' ends.
    for (QSpacerItem* margin :
         {labelRowLeftSpacer, hostRowLeftSpacer, hostRowRightSpacer, directoryRowLeftSpacer, directoryRowRightSpacer}) {
        margin->changeSize(kRowMargin, 1, QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    for (QLayout* row : {static_cast<QLayout*>(horizontalLayout), static_cast<QLayout*>(horizontalLayout_3),
                         static_cast<QLayout*>(DirectoryModeLayout)}) {
        row->invalidate();
    }
    fixLauncherSize();
}

QPixmap ZqMainUI::headerPicture(const QString& path)
{
    QImageReader reader(path);
    QImage picture;
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (!reader.canRead()) {
        LOG_ERROR("ZqMainUI - header picture " << path.toStdString() << " not readable ("
                                               << reader.errorString().toStdString()
                                               << "); the header stays an empty band");
    } else if (size.width() > kLargestHeaderSide || size.height() > kLargestHeaderSide) {
        LOG_ERROR("ZqMainUI - header picture " << path.toStdString() << ": " << size.width() << "x" << size.height()
                                               << " exceeds " << kLargestHeaderSide << " pixels a side; the header "
                                               << "stays an empty band");
    } else if (!reader.read(&picture)) {
        LOG_ERROR("ZqMainUI - header picture " << path.toStdString() << " not decoded ("
                                               << reader.errorString().toStdString()
                                               << "); the header stays an empty band");
    }
    if (picture.isNull()) {
        QImage band(HEADER_BAND_SIZE, QImage::Format_ARGB32_Premultiplied);
        band.fill(Qt::transparent);
        return QPixmap::fromImage(band);
    }
    if (picture.size() != HEADER_BAND_SIZE) {
        LOG_WARN("ZqMainUI - header picture " << path.toStdString() << " is " << picture.width() << "x"
                                              << picture.height() << "; drawn into the " << HEADER_BAND_SIZE.width()
                                              << "x" << HEADER_BAND_SIZE.height() << " band");
        picture = picture.scaled(HEADER_BAND_SIZE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return QPixmap::fromImage(picture);
}

bool ZqMainUI::isDirectoryOrEmbedded() const
{
    return Globals::directoryModeReceiver || Globals::isEmbeddedReceiver;
}

void ZqMainUI::setupMainWidget()
{
    setAutoFillBackground(true);
    m_statusWidget = new StatusWidget(this, footerMessage);
    connect(helpPB, &QPushButton::clicked, this, &ZqMainUI::slotHelp);
    connect(feedbackPB, &QPushButton::clicked, this, &ZqMainUI::slotFeedback);
    connect(connectPB, &QPushButton::released, this, &ZqMainUI::connectButtonClicked);
    connect(disconnectPB, &QPushButton::clicked, this, &ZqMainUI::slotDisconnectAll);
    connect(launchTutorialPB, &QPushButton::clicked, this, &ZqMainUI::launchTutorialClicked);
    connect(launchTutorialBoldPB, &QPushButton::clicked, this, &ZqMainUI::launchTutorialClicked);
    feedbackPB->setVisible(UserProperties::get<bool>("EnableSurvey"));
    preloader->hide();

    if (Globals::directoryModeReceiver) {
        connectTL->setText(tr("Directory File:"));
        const QString tip = tr("Enter or select the Directory File name");
        inputComboBox->setToolTip(tip);
        connectTL->setToolTip(tip);
    }
    if (isDirectoryOrEmbedded()) {
        connect(connectAllPB, &QPushButton::clicked, this, &ZqMainUI::slotConnectAll);
        connectPB->hide();
        disconnectPB->show();
        connectAllPB->show();
        changePB->setVisible(Globals::directoryModeReceiver);
        directoryWidget->show();
        inputComboBox->setLineEdit(new CustomLineEdit(inputComboBox));
        inputComboBox->setEditable(!Globals::directoryModeReceiver);
        inputComboBox->setDuplicatesEnabled(false);
        inputComboBox->setInsertPolicy(QComboBox::InsertAtTop);
        if (Globals::directoryModeReceiver) {
            connect(changePB, &QPushButton::clicked, this, &ZqMainUI::slotSetDirectoryFile);
            inputComboBox->addItem(m_director != nullptr ? m_director->directoryFile() : QString());
            inputComboBox->setMaxCount(1);
        }
        return;
    }
    connectPB->show();
    directoryWidget->hide();
    auto* line = new QLineEdit(inputComboBox);
    line->setObjectName("inputLineEdit");
    line->setPlaceholderText(tr("IP Address or Hostname..."));
    inputComboBox->setEditable(true);
    inputComboBox->setLineEdit(line);
    inputComboBox->setDuplicatesEnabled(false);
    inputComboBox->setInsertPolicy(QComboBox::InsertAtTop);
    const int limit = maxSenderListSize();
    inputComboBox->setMaxCount(limit > 0 ? limit : 1);
    fillHostField(recentSenders().mid(0, limit));
    connectReturnToClick();
}

void ZqMainUI::connectReturnToClick()
{
    // Return in the host field acts as a click of Connect (or Disconnect).
    if (!m_returnToClick) {
        m_returnToClick = connect(inputComboBox->lineEdit(), &QLineEdit::returnPressed, connectPB,
                                  [this] { connectPB->animateClick(100); });
    }
}

QStringList ZqMainUI::recentSenders() const
{
    QStringList list;
    for (const std::string& host : UserProperties::get<std::vector<std::string>>("RecentSenders")) {
        if (!host.empty()) {
            list.append(QString::fromStdString(host));
        }
    }
    return list;
}

int ZqMainUI::maxSenderListSize() const
{
    return UserProperties::get<int>("MaxSenderListSize");
}

void ZqMainUI::fillHostField(const QStringList& hosts)
{
    inputComboBox->clear();
    for (const QString& host : hosts) {
        inputComboBox->addItem(host);
    }
    inputComboBox->setCurrentIndex(hosts.isEmpty() ? -1 : 0);
}

void ZqMainUI::interactionEnabled(bool enabled)
{
    for (QPushButton* button : {homePB, helpPB, feedbackPB, aboutPB, optionsPB}) {
        button->setEnabled(enabled);
    }
}

void ZqMainUI::connectButtonClicked()
{
    if (m_connected) {
        slotDisconnectAll();
    } else {
        slotConnectToSender();
    }
}

void ZqMainUI::slotConnectToSender()
{
    if (!connectPB->isEnabled()) {
        // The director refuses a session that is still connecting, and would answer a second
        // request as a failed connect of the first.
        LOG_INFO("ZqMainUI::slotConnectToSender - a connect is under way; the request for \""
                 << inputComboBox->currentText().trimmed().toStdString() << "\" is not made");
        return;
    }
    if (m_connected) {
        // The sender connector leaves a connected session as it is: the running session ends
        // first, as Disconnect would end it (asking first when the warning is on).
        slotDisconnectAll();
        if (m_connected) {
            return;
        }
    }
    connectPB->setEnabled(false);
    const std::string host = inputComboBox->currentText().trimmed().toUtf8().toStdString();
    LOG_DEBUG("ZqMainUI::slotConnectToSender - host \"" << host << "\"");
    if (m_director != nullptr) {
        m_director->connectToSender(host);
    }
}

void ZqMainUI::slotSetDirectoryFile()
{
    if (m_director == nullptr) {
        return;
    }
    m_director->chooseDirectoryFile();
    if (m_director->refreshDirectoryModeHostNames()) {
        // The field holds one item: the new file takes the old one's place.
        inputComboBox->clear();
        inputComboBox->insertItem(0, m_director->directoryFile());
        inputComboBox->setCurrentIndex(0);
    }
}

void ZqMainUI::slotConnectAll()
{
    connectAllPB->setEnabled(false);
    if (m_director != nullptr) {
        m_director->connectAll();
    }
}

void ZqMainUI::beginConnect(const std::string& host)
{
    TELVANE_ASSERT_UI_THREAD();
    m_pendingHost = QString::fromUtf8(host.c_str());
    m_statusWidget->setBusy();
}

QStringList ZqMainUI::recentSendersAfterConnect(const QStringList& recent, const QString& host, int limit)
{
    QStringList list{host};
    for (const QString& entry : recent) {
        if (list.size() >= limit) {
            break;
        }
        if (entry != host) {
            list.append(entry);
        }
    }
    return list.mid(0, limit > 0 ? limit : 1);
}

void ZqMainUI::connected()
{
    TELVANE_ASSERT_UI_THREAD();
    m_connected = true;
    m_statusWidget->setReady();
    setConnectionOptionsEnabled(false);
    if (!Globals::isEmbeddedReceiver && hostWidget() != nullptr && hostWidget() != this) {
        hostWidget()->showMinimized();
    }
    if (Globals::directoryModeReceiver) {
        return;
    }
    connectPB->setStyleSheet(disconnect_ph->styleSheet());
    connectPB->setText(tr("Disconnect"));
    connectPB->setToolTip(tr("Disconnects from Sender"));
    connectPB->setEnabled(true);

    const QStringList list = recentSendersAfterConnect(recentSenders(), m_pendingHost, maxSenderListSize());
    std::string text;
    for (const QString& host : list) {
        text += (text.empty() ? "" : " ") + host.toUtf8().toStdString();
    }
    try {
        PropertiesGlobalAccessor::Properties()->setPropertyValue("RecentSenders", text, Utilities::IProperty::CODE);
    } catch (const std::exception& exception) {
        LOG_WARN("ZqMainUI::connected - RecentSenders not written: " << exception.what());
    }
    fillHostField(list);
    if (!m_recentSendersBound) {
        // The field follows later changes of the list, also those made elsewhere; the list written
        // just now is already in it.
        for (const char* key : {"MaxSenderListSize", "RecentSenders"}) {
            if (Utilities::QProperty* property = UserProperties::getPropertyObject(key)) {
                connect(property, &Utilities::QProperty::signalModified, this, &ZqMainUI::slotRecentSendersProp);
            }
        }
        m_recentSendersBound = true;
    }
    LOG_DEBUG("ZqMainUI::connected - the launcher's button reads \"" << connectPB->text().toStdString() << "\"");
}

void ZqMainUI::slotRecentSendersProp(const Utilities::QProperty&)
{
    if (Globals::directoryModeReceiver) {
        return;
    }
    fillHostField(recentSenders().mid(0, maxSenderListSize()));
}

void ZqMainUI::showMainWindowNormal()
{
    if (Globals::isEmbeddedReceiver || hostWidget() == nullptr || hostWidget() == this) {
        return;
    }
    hostWidget()->showNormal();
    hostWidget()->activateWindow();
}

void ZqMainUI::connectFailed()
{
    TELVANE_ASSERT_UI_THREAD();
    enableConnectButton();
    m_connected = false;
    restoreConnectionSettings();
    m_statusWidget->setReady();
    showMainWindowNormal();
}

void ZqMainUI::enableConnectButton()
{
    if (isDirectoryOrEmbedded()) {
        connectAllPB->setEnabled(true);
        return;
    }
    connectPB->setStyleSheet(connect_ph->styleSheet());
    connectPB->setText(tr("Connect"));
    connectPB->setToolTip(tr("Connects to hostname"));
    connectPB->setEnabled(true);
}

void ZqMainUI::setConnectEnabled(bool enabled)
{
    TELVANE_ASSERT_UI_THREAD();
    if (Globals::directoryModeReceiver) {
        connectAllPB->setEnabled(enabled);
    }
    setConnectionOptionsEnabled(enabled);
}

void ZqMainUI::setDisconnectEnabled(bool enabled)
{
    TELVANE_ASSERT_UI_THREAD();
    if (Globals::directoryModeReceiver) {
        disconnectPB->setEnabled(enabled);
        return;
    }
    if (!enabled && m_connected) {
        connectPB->animateClick(100);
    }
}

void ZqMainUI::setupConnectSignals(bool connectReturn, bool)
{
    if (isDirectoryOrEmbedded() || inputComboBox->lineEdit() == nullptr) {
        return;
    }
    QObject::disconnect(m_returnToConnect);
    m_returnToConnect = {};
    if (!connectReturn) {
        LOG_DEBUG("ZqMainUI::setupConnectSignals - Return in the host field clicks Connect");
        connectReturnToClick();
        return;
    }
    LOG_DEBUG("ZqMainUI::setupConnectSignals - Return in the host field connects to the host typed there");
    // The click would make a second request: a Connect of the new host while it is still
    // connecting, refused by the director as a failed connect.
    QObject::disconnect(m_returnToClick);
    m_returnToClick = {};
    m_returnToConnect = connect(inputComboBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // One request a press: after a connect refused at once the button is usable again, and
        // the press's second report would ask for the same host once more. The second report
        // follows the first within the same key event, so the press ends only once the request,
        // with the disconnect question it may ask, has ended: the question's own event loop must
        // not end it early.
        if (m_returnBeingHandled) {
            return;
        }
        m_returnBeingHandled = true;
        slotConnectToSender();
        QTimer::singleShot(0, this, [this] { m_returnBeingHandled = false; });
    });
}

void ZqMainUI::slotDisconnectAll()
{
    const int active = m_director != nullptr ? m_director->countActiveSessions() : 0;
    if (active > 0 && !promptForDisconnectAndGetResponse(active != 1)) {
        return;
    }
    disconnectAllWithoutAsking();
}

void ZqMainUI::disconnectAllWithoutAsking()
{
    TELVANE_ASSERT_UI_THREAD();
    enableConnectButton();
    m_connected = false;
    updateStats(0, 0);
    updateVessaUdpStats(0, 0, 0);
    if (m_director != nullptr) {
        m_director->disconnectAll();
    }
    restoreConnectionSettings();
    showMainWindowNormal();
}

QString ZqMainUI::disconnectPromptText(bool plural)
{
    const QString ending = plural ? QStringLiteral("s") : QString();
    const char* const fragments[] = {
        QT_TRANSLATE_NOOP("ZqMainUI", "You have chosen to disconnect your session"),
        QT_TRANSLATE_NOOP("ZqMainUI", ". You will stay logged in to your account"),
        QT_TRANSLATE_NOOP("ZqMainUI", " on the remote system"),
        QT_TRANSLATE_NOOP("ZqMainUI", ".\n\nTo log out of your remote account"),
        QT_TRANSLATE_NOOP("ZqMainUI", " instead, select 'Cancel' and log out of your account"),
    };
    QString text;
    for (const char* fragment : fragments) {
        text += tr(fragment) + ending;
    }
    return text + tr(" directly.\n\nTo finish disconnecting Farlume, select 'Ok'.");
}

bool ZqMainUI::promptForDisconnectAndGetResponse(bool plural)
{
    TELVANE_ASSERT_UI_THREAD();
    if (!UserProperties::get<bool>("IsDisconnectWarningEnabled")) {
        return true;
    }
    // Closing the box's window is a Cancel (the box says so); a box that goes without either answer,
    // as when the program's event loops end under it, lets the disconnect go ahead. The answer is
    // shared with the box, which may outlive this call then.
    const auto answer = std::make_shared<bool>(true);
    auto* box =
        new TavixMessageBox(nullptr, tr("The Receiver"), disconnectPromptText(plural), QMessageBox::Information);
    box->setObjectName("disconnectPrompt");
    box->setConfirmationModal(true);
    connect(box, &TavixMessageBox::signalAccept, this, [answer] { *answer = true; });
    connect(box, &TavixMessageBox::signalReject, this, [answer] { *answer = false; });
    box->show();
    return *answer;
}

void ZqMainUI::updateStats(double mbits, int updates)
{
    TELVANE_ASSERT_UI_THREAD();
    Ui_OptionsWidget* options = optionsForm();
    if (!m_connected) {
        options->lbBwReceivedValue->setText(QStringLiteral("--"));
        options->lbFbUpdatesValue->setText(QStringLiteral("--"));
        return;
    }
    options->lbBwReceivedValue->setText(QString::number(mbits, 'f', 2));
    options->lbFbUpdatesValue->setText(QString::number(updates));
}

QString ZqMainUI::lossText(int hundredths)
{
    if (hundredths == 0) {
        return QStringLiteral("0%");
    }
    return QString::number(hundredths / 100.0, 'f', 2) + QLatin1Char('%');
}

void ZqMainUI::updateVessaUdpStats(int loss, int corrected, int peak)
{
    TELVANE_ASSERT_UI_THREAD();
    Ui_OptionsWidget* options = optionsForm();
    const std::pair<QLabel*, int> values[] = {
        {options->lbNetworkLossValue, loss},
        {options->lbCorrectedLossValue, corrected},
        {options->lbPeakNetworkLossValue, peak},
    };
    for (const auto& value : values) {
        value.first->setText(m_connected ? lossText(value.second) : QStringLiteral("--"));
    }
}

void ZqMainUI::showPreloader(bool on)
{
    TELVANE_ASSERT_UI_THREAD();
    if (QMovie* movie = preloaderMovie()) {
        if (on) {
            movie->start();
        } else {
            movie->stop();
        }
    }
    preloader->setVisible(on);
}

void ZqMainUI::setSetupModeEnabled(bool on)
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_director != nullptr) {
        m_director->enableQuasiMode(on);
    }
}

void ZqMainUI::slotHelp()
{
    if (!Globals::isShowGuiDialogs || !m_helpViewer) {
        return;
    }
    try {
        m_helpViewer->showViewer();
    } catch (const Utilities::FileViewerNotFoundException&) {
        LOG_ERROR("ZqMainUI::launchHelp: invalid browser specified.  Help system unavailable.");
        Error::error(21, this, true);
    } catch (const Utilities::FileNotFoundException&) {
        LOG_ERROR("ZqMainUI::launchHelp: unable to locate help file.  Help system unavailable.");
        Error::error(24, this, true);
    } catch (const Utilities::FileViewerExecutionException&) {
        LOG_ERROR("ZqMainUI::launchHelp: unable to start browser");
        Error::error(23, this, true);
    }
}

void ZqMainUI::slotFeedback()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kFeedbackUrl)));
}

void ZqMainUI::adjustSettingsForm()
{
    Ui_OptionsWidget* o = optionsForm();
    // This platform asks for credentials in its own way, has no remote USB and no local volume.
    o->generalLabel->hide();
    o->enableCredentialsCheckBox->hide();
    o->usbControls->hide();
    o->enableUsbCheckBox->setChecked(false);
    for (QWidget* widget :
         {static_cast<QWidget*>(o->t01), static_cast<QWidget*>(o->label_2), static_cast<QWidget*>(o->volumeSlider),
          static_cast<QWidget*>(o->volumeSlider0), static_cast<QWidget*>(o->volumeSlider100)}) {
        widget->hide();
    }
    o->enableAutoHideMenuAndDockCheckBox->show();
    o->shortcutText->setText(QString::fromStdString(Globals::HOTKEYS_TEXT));
    connect(o->quasiDefaultPushButton, &QPushButton::clicked, this, &ZqMainUI::slotSetDefaultQuasiSequence);
    connect(o->fixedQualitySlider, &QSlider::sliderMoved, this, &ZqMainUI::slotQualitySliderMoved);
    connect(o->fixedQualitySlider, &QSlider::sliderReleased, this, &ZqMainUI::slotQualitySliderReleased);
    // Made before the settings handlers connect, so that the fields follow the box before its
    // setting is written.
    connect(o->enableProxyCheckBox, &QCheckBox::toggled, this, &ZqMainUI::slotProxyEnabledToggled);
    // The port field takes a port's digits only: no letters, no sign, no sixth digit.
    o->proxyPortLineEdit->setValidator(new QIntValidator(1, 65535, o->proxyPortLineEdit));
}

void ZqMainUI::slotSetDefaultQuasiSequence()
{
    const QString sequence = UserProperties::getDefaultValue<QString>("Hotkeys.SetupModeSequence");
    optionsForm()->quasiModeLineEdit->setQuasiSequenceText(sequence);
    try {
        PropertiesGlobalAccessor::Properties()->setPropertyValue("Hotkeys.SetupModeSequence", sequence.toStdString(),
                                                                 Utilities::IProperty::DEFAULT);
    } catch (const std::exception& exception) {
        LOG_WARN("ZqMainUI::slotSetDefaultQuasiSequence - not written: " << exception.what());
    }
}

void ZqMainUI::slotQualitySliderMoved(int value)
{
    QSlider* slider = optionsForm()->fixedQualitySlider;
    const QScrollArea* page = nullptr;
    for (QWidget* up = slider->parentWidget(); up != nullptr && page == nullptr; up = up->parentWidget()) {
        page = qobject_cast<const QScrollArea*>(up);
    }
    m_qualityBubble->follow(value, slider, page);
}

void ZqMainUI::slotQualitySliderReleased()
{
    m_qualityBubble->release(optionsForm()->fixedQualitySlider);
}

void ZqMainUI::launchTutorialClicked()
{
    Tutorial::showGesturesTutorial();
}

void ZqMainUI::slotMoveStatusWidget(bool toOptions)
{
    if (toOptions) {
        m_statusWidget->setStatusLabel(optionsForm()->statusLabelExtended);
    } else {
        footerMessage->clear();
    }
}

void ZqMainUI::slotLogfileInputLostFocus()
{
    std::string name;
    try {
        name = PropertiesGlobalAccessor::Properties()->getPropertyValue("Log.Filename");
    } catch (const std::exception& exception) {
        LOG_WARN("ZqMainUI::slotLogfileInputLostFocus - Log.Filename not read (" << exception.what()
                                                                                 << "); the field is emptied");
    }
    optionsForm()->logFileLineEdit->setText(QString::fromStdString(name));
}

bool ZqMainUI::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !m_firstPaint) {
        m_firstPaint = true;
        if (Globals::directoryModeReceiver) {
            connectPB->setFocus();
        } else {
            inputComboBox->setFocus();
            if (QLineEdit* line = inputComboBox->lineEdit()) {
                line->selectAll();
            }
        }
    }
    return handled;
}

void ZqMainUI::customEvent(QEvent* event)
{
    if (event->type() == static_cast<QEvent::Type>(Utilities::CustomEvent<ZqStatusEvent>::_eventId)) {
        m_statusWidget->addStatusMessage(static_cast<ZqStatusEvent*>(event));
    }
}

} // namespace Receiver
