#pragma once

#include "HandlerRow.h"
#include "TableHandler.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace Receiver {

class IUiDirector;

// The 56 UI-director setting handlers as the director owns them: made in table order with the
// director as their only argument and held by shared pointers of their Qt faces for as long as this
// object lives. It wires them the way the director's activation does (each key's signalModified to
// slotPropertyHandler, each ".IsMutable" companion's to slotIsMutablePropertyHandler), applies the
// initial sync and the re-applications of the session events in their orders, and connects the
// controls of the settings pages to the handlers' slots by name. The settings table must be
// published (PropertiesGlobalAccessor) before connectProperties. UI thread only.
class SettingHandlers {
public:
    explicit SettingHandlers(IUiDirector& director);
    ~SettingHandlers();
    SettingHandlers(const SettingHandlers&) = delete;
    SettingHandlers& operator=(const SettingHandlers&) = delete;

    // The handler of a number (1 to 56) or of a getter name; null for none.
    QObject* handler(int number) const;
    QObject* handler(const QString& getter) const;
    std::size_t count() const { return m_entries.size(); }

    // Every handler reports its steps here from now on (an empty function stops it).
    void setObserver(const HandlerObserver& observer);

    // Connects every handler's keys, in table order. A key missing from the settings table is logged
    // and skipped. Calling it again first drops the earlier connections.
    void connectProperties();
    // Drops the connections of connectProperties, except those of the rows that stay connected.
    void disconnectProperties();
    // Drops every connection of connectProperties, those of the lasting rows too.
    void disconnectAllProperties();
    // The initial sync of the activation, in its order.
    void applyInitialSync();
    // The steps of a session event.
    void reapply(HandlerOccasion occasion);
    // One step: P runs the property steps with the key's current value, M enableUi with the
    // mutability value.
    void apply(const HandlerStep& step);

    // Connects each control of the settings pages below optionsWidget to its handler as the table
    // says. Controls that are missing are logged and skipped.
    void connectSettingsPages(QWidget* optionsWidget, bool withAudio = true);

private:
    struct Entry {
        const HandlerRow* row;
        std::shared_ptr<QObject> handler;
        std::function<void(const Utilities::QProperty&)> applyProperty;
        std::function<void(const Utilities::QProperty&)> applyMutability;
        std::function<void(const HandlerObserver&)> setObserver;
        std::vector<QMetaObject::Connection> connections;
    };

    template <typename Handler> void add();
    const Entry& entry(int number) const;

    IUiDirector& m_director;
    std::vector<Entry> m_entries;
};

} // namespace Receiver
