#include "HandlerScope.h"

#include "ThreadChecker.h"

#include <QObject>

#include <unordered_map>

namespace Utilities {

namespace {

struct Handlers {
    int running = 0;
    bool deleteWhenIdle = false;
};

// UI thread only; an entry exists while a handler of its object is on the stack.
std::unordered_map<const QObject*, Handlers>& registry()
{
    static std::unordered_map<const QObject*, Handlers> handlers;
    return handlers;
}

} // namespace

HandlerScope::HandlerScope(QObject* object) : m_object(object)
{
    TELVANE_ASSERT_UI_THREAD();
    ++registry()[m_object].running;
}

HandlerScope::~HandlerScope()
{
    auto& handlers = registry();
    const auto entry = handlers.find(m_object);
    if (entry == handlers.end() || --entry->second.running > 0) {
        return;
    }
    const bool deleteNow = entry->second.deleteWhenIdle;
    handlers.erase(entry);
    if (deleteNow) {
        // Not here: the handler that took this scope, and whoever called it, still run on the
        // object. The deferred deletion is taken at this loop level, so it waits until they return.
        m_object->deleteLater();
    }
}

bool HandlerScope::isRunning(const QObject* object)
{
    TELVANE_ASSERT_UI_THREAD();
    return registry().count(object) != 0;
}

bool HandlerScope::anyRunning()
{
    TELVANE_ASSERT_UI_THREAD();
    return !registry().empty();
}

void HandlerScope::deleteWhenIdle(QObject* object)
{
    TELVANE_ASSERT_UI_THREAD();
    if (object == nullptr) {
        return;
    }
    const auto entry = registry().find(object);
    if (entry == registry().end()) {
        delete object;
        return;
    }
    entry->second.deleteWhenIdle = true;
}

} // namespace Utilities
