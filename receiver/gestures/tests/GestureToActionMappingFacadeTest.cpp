#include "receiver/gestures/GestureToActionMappingFacade.h"

#include "receiver/system/TouchPreference.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/testing/ProcessScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace Receiver {
namespace {

class FixedTouchPreference : public TouchPreference {
public:
    explicit FixedTouchPreference(bool touch) : m_touch(touch) {}
    bool isTouchCapable() const override { return m_touch; }

private:
    bool m_touch;
};

Action makeAction(std::string name, bool sticky = false, std::list<Event> events = {})
{
    Action action;
    action.Name = std::move(name);
    action.IsToggleable = sticky;
    action.EventSequence = std::move(events);
    return action;
}

const Action kEmpty = makeAction("Empty");

class GestureToActionMappingFacadeTest : public ::testing::Test {
protected:
    GestureToActionMappingFacadeTest()
        : m_folder("gesture-facade"), m_storage(std::make_shared<GestureToActionStorage>())
    {
        m_storage->setConfigFilePath(m_folder.path());
    }
    ~GestureToActionMappingFacadeTest() override { Crestal::CrestalRegistry::instance()->clear(); }

    void setTouch(bool touch)
    {
        Crestal::CrestalRegistry::instance()->remove(TouchPreference::m_crestalName);
        Crestal::CrestalObjectT<TouchPreference>::create(new FixedTouchPreference(touch));
    }

    // A facade loaded from a file with gestures "A" (Tap, 1 finger) and "B" (Swipe, 2 fingers),
    // actions "Copy" and "Paste", and the mappings given.
    std::unique_ptr<GestureToActionMappingFacade> loaded(const MappingTable& mappings = {})
    {
        setTouch(true);
        const GestureList gestures = {{"A", "Tap", 1}, {"B", "Swipe", 2}};
        const ActionList actions = {makeAction("Copy", true, {{0x1d, "Down"}}), makeAction("Paste")};
        EXPECT_TRUE(m_storage->writeConfigFile(gestures, actions, mappings));
        return std::make_unique<GestureToActionMappingFacade>(m_storage);
    }

    Utilities::Testing::ProcessScratchFolder m_folder;
    std::shared_ptr<GestureToActionStorage> m_storage;
};

TEST_F(GestureToActionMappingFacadeTest, LoadingRemovesOrphanedMappings)
{
    Utilities::Testing::LogCapture log;
    auto facade = loaded({{"A", "Copy"}, {"B", "Gone"}, {"Ghost", "Gone"}, {"Z", "Paste"}});
    EXPECT_EQ(facade->listMappings(), (MappingTable{{"A", "Copy"}, {"Z", "Paste"}}));
    EXPECT_EQ(log.linesWith("cleanUpOrphanedMappings - action Gone does not exist. Removing mappings that "
                            "reference it")
                  .size(),
              2u);
    EXPECT_TRUE(log.anyLineHolds("logMappings - found 2 gestures, 2 actions and 2 mappings."));
    EXPECT_TRUE(log.anyLineHolds("logMappings - A gesture mapped to Copy"));
    // "Z" is not a known gesture, so the summary gives it no line of its own.
    EXPECT_FALSE(log.anyLineHolds("logMappings - Z gesture"));
}

TEST_F(GestureToActionMappingFacadeTest, QueryTable)
{
    auto facade = loaded({{"A", "Copy"}});
    facade->addAction(makeAction("Copy", false, {{0x2e, "Down"}}));
    EXPECT_EQ(facade->getMappedAction(Gesture{"A", "", 0}), makeAction("Copy", true, {{0x1d, "Down"}}));
    EXPECT_EQ(facade->getMappedAction("B"), kEmpty);
    EXPECT_EQ(facade->getMappedAction("nobody"), kEmpty);
    EXPECT_EQ(facade->getAction("Copy"), makeAction("Copy", true, {{0x1d, "Down"}}));
    EXPECT_EQ(facade->getAction("none"), makeAction(""));
    EXPECT_TRUE(facade->isActionSticky("Copy"));
    EXPECT_FALSE(facade->isActionSticky("Paste"));
    EXPECT_FALSE(facade->isActionSticky("none"));
    EXPECT_EQ(facade->getGesture("B").Type, "Swipe");
    EXPECT_EQ(facade->getGesture("Swipe", 2).Name, "B");
    EXPECT_EQ(facade->getGesture("swipe", 2).Name, "");
    EXPECT_EQ(facade->getGesture("Swipe", 1).NumberOfFingers, 0);
    EXPECT_EQ(facade->getGesture("none").Name, "");
    EXPECT_EQ(facade->listGestures().size(), 2u);
    EXPECT_EQ(facade->listActions().size(), 3u);

    const Action keys = makeAction("K", false, {{0x1d, "Down"}, {0x1d, "Up"}, {0, "Down"}, {0x2e, "down"}});
    EXPECT_EQ(GestureToActionMappingFacade::getKeyboardSequence(keys), (std::vector<std::int32_t>{0x1d}));

    // The registry view the input side uses answers the same.
    const IGestureActionMapping& mapping = *facade;
    EXPECT_EQ(mapping.getMappedAction(Gesture{"B", "", 0}), kEmpty);
}

TEST_F(GestureToActionMappingFacadeTest, EditTable)
{
    Utilities::Testing::LogCapture log;
    auto facade = loaded();

    facade->addMapping("Nobody", "Nothing");
    EXPECT_TRUE(log.anyLineHolds("addMapping - action does not exist: Nothing"));
    EXPECT_FALSE(log.anyLineHolds("addMapping - gesture does not exist"));
    facade->addMapping("Nobody", "Copy");
    EXPECT_TRUE(log.anyLineHolds("addMapping - gesture does not exist: Nobody"));
    EXPECT_TRUE(facade->listMappings().empty());

    facade->addMapping("A", "Copy");
    facade->addMapping("A", "Paste");
    EXPECT_EQ(facade->listMappings(), (MappingTable{{"A", "Paste"}}));

    facade->addActionAndMapping(Gesture{"B", "", 0}, makeAction("Copy", false, {{0x99, "Down"}}));
    EXPECT_EQ(facade->getMappedAction("B"), makeAction("Copy", true, {{0x1d, "Down"}}));
    facade->addActionAndMapping("B", makeAction("New", true));
    EXPECT_EQ(facade->getMappedAction("B"), makeAction("New", true));

    EXPECT_TRUE(facade->updateAction(makeAction("New", false, {{7, "Down"}})));
    EXPECT_EQ(facade->getAction("New"), makeAction("New", false, {{7, "Down"}}));
    EXPECT_FALSE(facade->updateAction(makeAction("Absent")));

    facade->renameAction("New", "Renamed");
    EXPECT_EQ(facade->getMappedAction("B"), kEmpty);
    EXPECT_EQ(facade->listMappings().at("B"), "New");
    facade->renameAction(makeAction("Absent"), "X");
    EXPECT_TRUE(log.anyLineHolds("renameAction - could not find action: Absent"));

    facade->deleteMapping(Gesture{"B", "", 0});
    EXPECT_EQ(facade->listMappings().count("B"), 0u);
    facade->deleteMapping("nobody");

    facade->addAction(makeAction("Paste", true));
    facade->addMapping("B", "Paste");
    facade->deleteAction("Paste");
    EXPECT_TRUE(facade->listMappings().empty());
    EXPECT_EQ(facade->getAction("Paste"), makeAction("Paste", true));
    facade->deleteAction(makeAction("Paste"));
    EXPECT_EQ(facade->getAction("Paste"), makeAction(""));
    facade->deleteMappingsByActionName("Copy");
}

TEST_F(GestureToActionMappingFacadeTest, SavingAndStartUp)
{
    auto facade = loaded({{"A", "Copy"}});
    facade->addAction(makeAction("More"));
    ASSERT_TRUE(facade->saveGestureToActionMappings());
    GestureToActionMappingFacade again(m_storage);
    EXPECT_EQ(again.listActions().size(), 3u);

    // Without touch nothing is read and nothing is saved.
    setTouch(false);
    std::filesystem::remove(m_storage->configFilePath().string());
    Utilities::Testing::LogCapture log;
    GestureToActionMappingFacade untouched(m_storage);
    EXPECT_TRUE(untouched.listGestures().empty());
    EXPECT_TRUE(log.anyLineHolds("found 0 gestures, 0 actions and 0 mappings."));
    untouched.addAction(makeAction("Only"));
    EXPECT_TRUE(untouched.saveGestureToActionMappings());
    EXPECT_FALSE(std::filesystem::exists(m_storage->configFilePath().string()));

    // With touch and no file, the defaults cannot be had either.
    setTouch(true);
    try {
        GestureToActionMappingFacade failing(m_storage);
        FAIL() << "construction succeeded";
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "GesturetoActionConfigRestorer::getDefaultConfigFilePath - Not implemented");
    }
    EXPECT_THROW(facade->resetMappingsToDefaults(), Utilities::Exception);
    EXPECT_EQ(facade->listActions().size(), 3u);
}

TEST_F(GestureToActionMappingFacadeTest, RegistersOnce)
{
    loaded();
    auto first = GestureToActionMappingFacade::create(m_storage);
    auto second = GestureToActionMappingFacade::create(m_storage);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Crestal::CrestalRegistry::instance()->get<IGestureActionMapping>(GestureActionMappingName).get(),
              static_cast<IGestureActionMapping*>(first.get()));
}

TEST_F(GestureToActionMappingFacadeTest, EditsAndQueriesFromManyThreads)
{
    auto facade = loaded({{"A", "Copy"}});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&facade, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string name = "T" + std::to_string(t) + "-" + std::to_string(i % 5);
                facade->addActionAndMapping("B", makeAction(name));
                facade->getMappedAction("B");
                facade->renameAction(name, name + "r");
                facade->deleteAction(name + "r");
                facade->listActions();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(facade->getMappedAction("A").Name, "Copy");
}

} // namespace
} // namespace Receiver
