// The framework's slots and guard on a handler whose operations write down what they were given.
#include "receiver/ui/handlers/DisplayViewWindowHandler.h"
#include "receiver/ui/handlers/UIDirectorHandler.h"

#include "receiver/director/contract/testing/RecordingUIDirector.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "receiver/windows/contract/testing/NullDisplayViewWindow.h"

#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Receiver::UserProperties;
using Utilities::IProperty;

namespace {

// Every step with the guard it saw; a UI value that comes back through updateUi is handed on to
// slotUiHandler the way a widget's change signal would.
template <typename Face> class StepHandler : public Face {
public:
    using Value = typename Face::Value;
    using Face::Face;

    void updateDomain(Value value) override { steps.push_back("domain " + text(value) + guardText()); }
    void updateUi(Value value) override
    {
        steps.push_back("ui " + text(value) + guardText());
        if (echo) {
            this->slotUiHandler(value);
        }
    }
    void enableUi(bool enabled) override { steps.push_back(std::string("enable ") + (enabled ? "1" : "0")); }
    void updateProperty(Value value) override
    {
        steps.push_back("property " + text(value) + guardText());
        if (throwOnWrite) {
            throw std::runtime_error("the write failed");
        }
    }
    void updatePropertyWithDefaultValue() override { steps.push_back("default"); }

    std::vector<std::string> steps;
    bool echo = false;
    bool throwOnWrite = false;

private:
    std::string guardText() const { return " guard " + std::to_string(this->guard()); }
    static std::string text(bool value) { return value ? "1" : "0"; }
    static std::string text(int value) { return std::to_string(value); }
    static std::string text(const QString& value) { return value.toStdString(); }
    static std::string text(WindowMode value) { return Cxx::getParser<WindowMode>().toString(value); }
};

class HandlerFramework : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        PropertiesGlobalAccessor::Initialize(m_table);
    }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    Utilities::QProperty& property(const std::string& key) { return *m_table->getQProperty(key); }

    std::shared_ptr<UserProperties> m_table = std::make_shared<UserProperties>();
    Receiver::Testing::RecordingUIDirector m_director;
};

TEST_F(HandlerFramework, APropertyChangeRunsTheDomainThenTheUiUnderTheGuardAndDropsTheUiEcho)
{
    StepHandler<Receiver::UIDirectorHandlerInt> handler(m_director);
    handler.echo = true;
    property("Audio.Quality").setValue("2", IProperty::CODE);
    ASSERT_TRUE(QObject::connect(&property("Audio.Quality"), SIGNAL(signalModified(const Utilities::QProperty&)),
                                 &handler, SLOT(slotPropertyHandler(const Utilities::QProperty&))));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(handler.steps, (std::vector<std::string>{"domain 2 guard 2", "ui 2 guard 2"}))
        << "the widget's echo reached no updateProperty";
    EXPECT_EQ(handler.guard(), 0);

    handler.steps.clear();
    handler.slotUiHandler(1);
    EXPECT_EQ(handler.steps, (std::vector<std::string>{"property 1 guard 1"}));
    EXPECT_EQ(handler.guard(), 0);
}

TEST_F(HandlerFramework, MutabilityAndDefaultReachOnlyTheirOwnStep)
{
    StepHandler<Receiver::UIDirectorHandlerBool> handler(m_director);
    ASSERT_TRUE(QObject::connect(property("Audio.IsEnabled").getMutableWrapper().get(),
                                 SIGNAL(signalModified(const Utilities::QProperty&)), &handler,
                                 SLOT(slotIsMutablePropertyHandler(const Utilities::QProperty&))));
    property("Audio.IsEnabled").setMutable(false, IProperty::CODE);
    QCoreApplication::sendPostedEvents();
    handler.slotDefaultUiHandler();
    EXPECT_EQ(handler.steps, (std::vector<std::string>{"enable 0", "default"}));
}

TEST_F(HandlerFramework, AnUnknownWindowModeIsLoggedAndNothingIsApplied)
{
    Utilities::Testing::LogCapture log;
    StepHandler<Receiver::UIDirectorHandlerWindowMode> handler(m_director);
    // The table's own default names no mode.
    ASSERT_EQ(property("WindowMode").getValue(), "windowed");
    EXPECT_NO_THROW(handler.slotPropertyHandler(property("WindowMode")));
    EXPECT_TRUE(handler.steps.empty());
    EXPECT_EQ(handler.guard(), 0);
    EXPECT_FALSE(log.linesWith("WindowMode\": Unknown value: 'windowed' and default value is set.").empty());

    property("WindowMode").setValue("fullscreen", IProperty::CODE);
    handler.slotPropertyHandler(property("WindowMode"));
    EXPECT_EQ(handler.steps, (std::vector<std::string>{"domain fullscreen guard 2", "ui fullscreen guard 2"}));
}

TEST_F(HandlerFramework, AFailingWriteStaysInsideTheSlotAndFreesTheGuard)
{
    Utilities::Testing::LogCapture log;
    StepHandler<Receiver::UIDirectorHandlerString> handler(m_director);
    handler.throwOnWrite = true;
    EXPECT_NO_THROW(handler.slotUiHandler(QStringLiteral("x")));
    EXPECT_EQ(handler.guard(), 0);
    EXPECT_FALSE(log.linesWith("::slotUiHandler - the write failed").empty());
}

// The per-window family shares the steps; only the owner differs.
class WindowDouble : public Receiver::Testing::NullDisplayViewWindow {};

class ScrollStepHandler : public Receiver::DisplayViewWindowHandlerInt {
public:
    using DisplayViewWindowHandlerInt::DisplayViewWindowHandlerInt;
    std::string getPropertyName() const override { return "Telvane.Session.3.RemoteDisplayWindow.ScrollX"; }
    void updateDomain(int value) override { steps.push_back("domain " + std::to_string(value)); }
    void updateUi(int value) override
    {
        steps.push_back("ui " + std::to_string(value));
        slotUiHandler(value);
    }
    void updateProperty(int value) override { steps.push_back("property " + std::to_string(value)); }
    std::vector<std::string> steps;
};

TEST_F(HandlerFramework, TheWindowFamilyAppliesAndWritesBackTheSameWay)
{
    WindowDouble window;
    ScrollStepHandler handler(window);
    EXPECT_EQ(&handler.window(), static_cast<Receiver::IDisplayViewWindow*>(&window));
    property("Audio.Quality").setValue("2", IProperty::CODE);
    handler.slotPropertyHandler(property("Audio.Quality"));
    handler.slotUiHandler(7);
    EXPECT_EQ(handler.steps, (std::vector<std::string>{"domain 2", "ui 2", "property 7"}));
    EXPECT_EQ(handler.guard(), 0);
}

} // namespace
