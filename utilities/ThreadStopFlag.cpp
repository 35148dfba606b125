/*
 * Keeps a thread-local pointer to the innermost flag; each scope restores the one it replaced, so
 * scopes must nest.
 */
#include "ThreadStopFlag.h"

namespace Utilities {

namespace {

thread_local const std::atomic<bool>* t_flag = nullptr;

} // namespace

ThreadStopFlag::Scope::Scope(const std::atomic<bool>& flag) : m_outer(t_flag)
{
    t_flag = &flag;
}

ThreadStopFlag::Scope::~Scope()
{
    t_flag = m_outer;
}

bool ThreadStopFlag::isRaised()
{
    return t_flag != nullptr && t_flag->load();
}

} // namespace Utilities
