#pragma once

#include "receiver/shell/IReceiverApplication.h"

namespace ShellTesting {

// An application that has no director and ignores stop and exit: for tests that drive the UI
// director themselves.
class IdleApplication : public Receiver::IReceiverApplication {
public:
    int main(int&, char**, Ice::InitializationData&) override { return 0; }
    int run(int, char**) override { return 0; }
    Receiver::IUiDirector* getDirector() override { return nullptr; }
    void stop() override {}
    void exit() override {}
};

} // namespace ShellTesting
