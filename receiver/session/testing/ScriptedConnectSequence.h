#pragma once

#include "receiver/session/ISessionConnectSequence.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Receiver::Testing {

// A connect sequence whose three halves run what the test scripted (default: succeed). Every
// sequence a factory makes shares the factory's script and counters. Any thread.
struct SequenceScript {
    std::function<bool()> connect;
    std::function<void()> setupConnection;
    std::function<void()> reconnect;
    std::atomic<int> made{0};
    std::atomic<int> connects{0};
    std::atomic<int> setups{0};
    std::atomic<int> reconnects{0};
    std::atomic<int> tearDowns{0};
};

class ScriptedConnectSequence : public ISessionConnectSequence {
public:
    explicit ScriptedConnectSequence(std::shared_ptr<SequenceScript> script) : m_script(std::move(script)) {}
    bool authenticate() override
    {
        ++m_script->connects;
        return m_script->connect ? m_script->connect() : true;
    }
    void connect() override { authenticate(); }
    void setupConnection() override
    {
        ++m_script->setups;
        if (m_script->setupConnection) {
            m_script->setupConnection();
        }
    }
    void reconnect() override
    {
        ++m_script->reconnects;
        if (m_script->reconnect) {
            m_script->reconnect();
        }
    }
    void tearDown() override { ++m_script->tearDowns; }

private:
    std::shared_ptr<SequenceScript> m_script;
};

class ScriptedSequenceFactory : public ISessionConnectSequenceFactory {
public:
    std::unique_ptr<ISessionConnectSequence> create(ReceiverConnection&, ReceiverSession&) override
    {
        ++script->made;
        return std::make_unique<ScriptedConnectSequence>(script);
    }

    // Set the script's functions before the session runs the sequence.
    std::shared_ptr<SequenceScript> script = std::make_shared<SequenceScript>();
};

} // namespace Receiver::Testing
