#include "platform/CertificatePanel/CertificatePanel.h"
#include "utilities/HelpViewer/FileViewerException.h"
#include "utilities/HelpViewer/HelpViewer.h"
#include "utilities/HelpViewer/MacCertificateDialogHelper.h"
#include "utilities/HelpViewer/NativeNotifications.h"
#include "utilities/HelpViewer/QtString.h"
#include "utilities/HelpViewer/TextViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Makes a self-signed certificate in DER form with the openssl command.
QByteArray makeDerCertificate(const QTemporaryDir& dir)
{
    const QString key = dir.filePath("key.pem");
    const QString der = dir.filePath("cert.der");
    // The -nodes option leaves the key without a passphrase, so the command does not stop to ask
    // for one.
    const int rc = QProcess::execute(
        "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    key, "-out", der, "-outform", "DER", "-subj", "/CN=sender.example/O=Telvane Test", "-days", "2"});
    // Covers a command that could not be started as well as one that failed; the empty result
    // makes the calling test stop at its assertion.
    if (rc != 0) {
        return QByteArray();
    }
    QFile file(der);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

TEST(CertificatePanel, ShowsTheDetailsOfADerCertificateMadeAtTestTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray der = makeDerCertificate(dir);
    ASSERT_FALSE(der.isEmpty());
    // Parsed separately from the panel, to give an independent value for the fingerprint.
    const QSslCertificate certificate(der, QSsl::Der);

    QString subject;
    QString fingerprint;
    // Queued before the panel opens, as showCertificatePanel() returns only after the dialog has
    // closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<Platform::CertificateDetailsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        subject = dialog->fieldText("Subject");
        fingerprint = dialog->fieldText("SHA-256 fingerprint");
        // Ends the modal loop; without it the test would hang.
        dialog->reject();
    });
    // Line breaks, as a PEM body has them, are not part of the alphabet and are ignored.
    QString text = QString::fromLatin1(der.toBase64());
    // 64 characters encode 48 bytes, far fewer than a certificate has, so the break falls inside
    // the text.
    text.insert(64, "\n");
    EXPECT_TRUE(MacCertificateDialogHelper::showCertificatePanel(text));
    EXPECT_TRUE(subject.contains("CN=sender.example")) << subject.toStdString();
    EXPECT_TRUE(subject.contains("O=Telvane Test")) << subject.toStdString();
    // The expected form is upper-case hex pairs joined by colons: the bytes 0a ff would read
    // 0A:FF.
    EXPECT_EQ(fingerprint, QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper()));
}

TEST(CertificatePanel, TextThatIsNoCertificateShowsNothing)
{
    bool shown = false;
    QTimer timer;
    // The timer repeats, so a panel opened by mistake in any of the three calls is noted and
    // closed instead of blocking the test.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    timer.start(0);
    EXPECT_FALSE(MacCertificateDialogHelper::showCertificatePanel(QString()));
    // This text passes the Base64 step, so the refusal has to come from the platform panel.
    EXPECT_FALSE(MacCertificateDialogHelper::showCertificatePanel("bm90IGEgY2VydGlmaWNhdGU="));
    // One character carries 6 bits, too few for a single byte.
    EXPECT_FALSE(MacCertificateDialogHelper::showCertificatePanel("A"));
    EXPECT_FALSE(shown);
}

TEST(NativeNotifications, EveryFullScreenExitEmitsOnceAndTheNullKindNever)
{
    QObject owner;
    // The owner deletes this object; the test must not.
    Utilities::INativeNotifications* notifications = Utilities::NativeNotificationsFactory::create(&owner);
    Utilities::NullNativeNotifications null;
    QSignalSpy spy(notifications, &Utilities::INativeNotifications::applicationDidExitFullScreen);
    QSignalSpy nullSpy(&null, &Utilities::INativeNotifications::applicationDidExitFullScreen);
    QWidget first;
    QWidget second;
    // Each change is let settle, as the platform reports window states back asynchronously.
    auto settle = [] { QApplication::processEvents(); };
    first.showFullScreen();
    settle();
    first.showNormal();
    settle();
    second.showFullScreen();
    settle();
    // Going from full screen to maximized is an exit too, and makes the second signal.
    second.showMaximized();
    settle();
    // This window had already left full screen, so maximizing it adds nothing and the count stays
    // at 2.
    first.showMaximized();
    settle();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(nullSpy.count(), 0);
}

TEST(HelpViewer, MacViewerOpensTheGuideOrSaysItIsMissing)
{
    Utilities::HelpViewerFactory factory;
    // The factory returns a raw pointer that the caller owns, so it is wrapped at once.
    std::unique_ptr<Utilities::HelpViewer> viewer(factory.createHelpViewer());
    EXPECT_TRUE(viewer->getHelpFile().endsWith("/../Resources/TavixVordaUserGuide.pdf"));
    EXPECT_EQ(factory.createFileViewer("x"), nullptr);
    EXPECT_EQ(viewer->getViewerName(), QString());
    // No guide is shipped: the missing file is told apart from a viewer that would not start.
    for (const QString& missing : {viewer->getHelpFile(), QString("/nonexistent/guide.pdf"), QString()}) {
        viewer->setHelpFile(missing);
        // The exception for a failed start is a sibling type and would not satisfy this check. The
        // empty path counts as missing as well.
        EXPECT_THROW(viewer->showViewer(), Utilities::FileNotFoundException) << missing.toStdString();
    }
}

// A viewer that records what it is asked.
class RecordingViewer : public Utilities::FileViewer {
public:
    explicit RecordingViewer(int* shows) : m_shows(shows) {}
    // Copies share the counter's address, so a call on the help viewer's copy is counted in the
    // test's own variable.
    FileViewer* clone() const override { return new RecordingViewer(m_shows); }
    void show(const QString&) override { ++*m_shows; }
    QString name() const override { return "/usr/bin/viewer"; }
    void validate(const QString& file) const override
    {
        if (file.isEmpty()) {
            throw Utilities::FileNotFoundException("no help file");
        }
    }

private:
    int* m_shows;
};

TEST(HelpViewer, BaseViewerDelegatesToItsCopyOfTheViewer)
{
    int shows = 0;
    Utilities::HelpViewer bare("guide.pdf");
    // Without a viewer, showing and validating do nothing and throw nothing.
    bare.showViewer();
    bare.validate();
    EXPECT_EQ(bare.getViewerName(), QString());
    // The temporary viewer is gone after this statement, so the calls below can work only on the
    // clone.
    Utilities::HelpViewer viewer("", RecordingViewer(&shows));
    EXPECT_EQ(viewer.getViewerName(), QDir::toNativeSeparators("/usr/bin/viewer"));
    // The empty path reaches the viewer, and its exception passes through the help viewer
    // unchanged.
    EXPECT_THROW(viewer.validate(), Utilities::FileNotFoundException);
    viewer.showViewer();
    EXPECT_EQ(shows, 1);
}

TEST(TextViewer, ReadOnlyBrowserWithExternalLinks)
{
    Utilities::TextViewer viewer;
    viewer.setHtml("<b>Licence</b>");
    EXPECT_TRUE(viewer.isWindow());
    EXPECT_TRUE(viewer.browser()->isReadOnly());
    EXPECT_TRUE(viewer.browser()->openExternalLinks());
    // The tags are gone, which shows the text was taken as HTML.
    EXPECT_EQ(viewer.browser()->toPlainText(), "Licence");
    viewer.setText("plain text");
    EXPECT_EQ(viewer.browser()->toPlainText(), "plain text");
    EXPECT_EQ(viewer.browser()->font().pointSize(), 11);
}

TEST(QtString, StopsAtTheFirstZeroCharacter)
{
    // The accented letter takes two bytes in UTF-8, so the expected result is five bytes long.
    QString text = QString::fromUtf8("caf\xC3\xA9");
    text.append(QChar(0));
    text.append("tail");
    EXPECT_EQ(Utilities::QtString::convertToUtf8StdString(text), "caf\xC3\xA9");
    // A null text gives an empty string.
    EXPECT_EQ(Utilities::QtString::convertToUtf8StdString(QString()), "");
}

} // namespace
