#pragma once

#include "crestal/CrestalObjectT.h"
#include "utilities/CMutex/IIntrusiveRefCount.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <string>

namespace Utilities {

// The state of the local console as the microphone channel asks about it. Reference-counted; no
// implementation exists on this platform.
class IConsoleState : public virtual IIntrusiveRefCount {
public:
    // True when the console may capture sound for a remote session.
    virtual bool isMicrophoneAllowed() const = 0;
};

using IConsoleStatePtr = boost::intrusive_ptr<IConsoleState>;

// Holds the console state in the registry ("IConsoleStateAccessor"), so that channels find it
// without owning it. Any thread.
class IConsoleStateAccessor : public Crestal::CrestalObjectT<IConsoleStateAccessor> {
public:
    // The registered accessor; a new one holding state is registered when none is, otherwise the
    // new one is discarded and the registered one returned.
    static std::shared_ptr<IConsoleStateAccessor> create(IConsoleStatePtr state);

    ~IConsoleStateAccessor() override;

    // One more reference to the held state, or an empty pointer.
    IConsoleStatePtr getConsoleState() const { return m_state; }

    static std::string m_crestalName;

private:
    explicit IConsoleStateAccessor(IConsoleStatePtr state) : m_state(std::move(state)) {}

    IConsoleStatePtr m_state;
};

} // namespace Utilities
