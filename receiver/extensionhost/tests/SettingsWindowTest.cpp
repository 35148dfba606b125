#include "receiver/extensionhost/SettingsWindow.h"
#include "receiver/extensionhost/QWidgetPage.h"
#include "receiver/extensionhost/testing/FakeSettingsDomain.h"
#include "receiver/extensionhost/testing/WorkerThread.h"

#include "utilities/Log/testing/LogCapture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using ExtensionHostTesting::FakeDiagnostics;
using ExtensionHostTesting::FakeSettingsDomain;
using ExtensionHostTesting::onWorker;

namespace {

class CountingTest : public IDiagnosticTest {
public:
    std::string name() const override { return "counting"; }
    DiagnosticTestResult run() override { return {true, "run " + std::to_string(++runs)}; }
    int runs = 0;
};

QString idOf(const std::shared_ptr<IQWidgetPage>& page)
{
    return static_cast<QWidgetPage<IQWidgetPage>*>(page.get())->id();
}

} // namespace

TEST(SettingsWindowTest, APageMadeFromAWorkerIsATabUntilItsLastReferenceGoes)
{
    auto domain = std::make_shared<FakeSettingsDomain>();
    SettingsWindow window(domain);
    auto page = onWorker([&] { return window.createPage("Video").get(); });
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(domain->window().count(), 1);
    EXPECT_EQ(domain->window().tabText(0), "Video");
    EXPECT_EQ(domain->window().widget(0), page->widget());
    EXPECT_EQ(idOf(page), "Video");
    onWorker([&] { page.reset(); });
    EXPECT_EQ(domain->window().count(), 0);
    ASSERT_EQ(domain->removals.size(), 1u);
    EXPECT_EQ(domain->removals[0].caption, "Video");
}

TEST(SettingsWindowTest, APageWhoseWidgetWentFirstIsRemovedByCaptionWithANullWidget)
{
    auto domain = std::make_shared<FakeSettingsDomain>();
    SettingsWindow window(domain);
    auto page = window.createPage("Audio").get();
    delete page->widget();
    QWidget* seen = page->widget();
    page->runOnUiThread([&seen](QWidget* widget) { seen = widget; }).get();
    EXPECT_EQ(seen, nullptr);
    page.reset();
    ASSERT_EQ(domain->removals.size(), 1u);
    EXPECT_EQ(domain->removals[0].caption, "Audio");
    EXPECT_EQ(domain->removals[0].widget, nullptr);
}

TEST(SettingsWindowTest, ThisHostOffersNoQmlPagesAndNoDiagnosticsByDefault)
{
    auto domain = std::make_shared<FakeSettingsDomain>();
    SettingsWindow window(domain);
    EXPECT_EQ(onWorker([&] { return window.createQMLPage("p", "qrc:/p.qml").get(); }), nullptr);
    EXPECT_EQ(window.getDiagnostics(), nullptr);
    EXPECT_FALSE(window.isAdminSettings());
    EXPECT_EQ(window.widget(), &domain->window());
    QWidget* seen = nullptr;
    onWorker([&] { window.runOnUiThread([&seen](QWidget* widget) { seen = widget; }).get(); });
    EXPECT_EQ(seen, &domain->window());
}

TEST(SettingsWindowTest, ConstructorsRefuseWhatTheyCannotServe)
{
    try {
        SettingsWindow window(nullptr);
        FAIL() << "a settings window without a domain was made";
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "SettingsWindow::SettingsWindow - Invalid domain");
    }
    EXPECT_THROW(QWidgetPage<IQWidgetPage>("x", QPointer<QWidget>()), Utilities::Exception);
}

TEST(SettingsWindowTest, ATestIsRegisteredForExactlyTheLifeOfItsEntry)
{
    auto diagnostics = std::make_shared<FakeDiagnostics>();
    auto domain = std::make_shared<FakeSettingsDomain>(diagnostics);
    SettingsWindow window(domain);
    auto diagnosticsWindow = window.getDiagnostics();
    ASSERT_NE(diagnosticsWindow, nullptr);
    auto test = std::make_shared<CountingTest>();
    auto entry = onWorker([&] { return diagnosticsWindow->addTest(test).get(); });
    EXPECT_EQ(diagnostics->count(), 1u);
    EXPECT_EQ(entry->rerun().detail, "run 1");
    entry.reset();
    EXPECT_EQ(diagnostics->count(), 0u);
}

TEST(SettingsWindowTest, AFailingUnregistrationIsLoggedNotFatal)
{
    auto diagnostics = std::make_shared<FakeDiagnostics>();
    auto domain = std::make_shared<FakeSettingsDomain>(diagnostics);
    SettingsWindow window(domain);
    auto entry = window.getDiagnostics()->addTest(std::make_shared<CountingTest>()).get();
    diagnostics->failUnregister = true;
    Utilities::Testing::LogCapture log;
    entry.reset();
    EXPECT_TRUE(log.anyLineHolds("registry is closed"));
}
