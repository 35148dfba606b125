#include "IConsoleStateAccessor.h"

namespace Utilities {

std::string IConsoleStateAccessor::m_crestalName = "IConsoleStateAccessor";

std::shared_ptr<IConsoleStateAccessor> IConsoleStateAccessor::create(IConsoleStatePtr state)
{
    return CrestalObjectT<IConsoleStateAccessor>::create(new IConsoleStateAccessor(std::move(state)));
}

IConsoleStateAccessor::~IConsoleStateAccessor() = default;

} // namespace Utilities
