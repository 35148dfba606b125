#pragma once

#include "Properties/Property.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The id of the tracker through which every QProperty hears of its own changes.
constexpr const char QPROPERTY_TRACKER_ID[] = "QPropertyTracker";

namespace Utilities {

class QPropertyMutableWrapper;

// A property that is also a QObject, so widgets and setting handlers read and set it through slots
// and hear of its changes through signalModified.
//
// Threads: values change on any thread and the trackers run there; each change only posts an event
// to this object, so signalModified is emitted later by the event loop of the thread the object
// belongs to (the UI thread for the receiver's settings), never inside the call that made the
// change. The flags are atomic, so the UI may set them while another thread changes the value.
// The setting slots pass on the exceptions of Property::setValue (a source that may not change it).
class QProperty : public QObject, public Property {
    Q_OBJECT
public:
    // The owner is the property system, not owned; it must outlive the property's use.
    QProperty(const IProperties* owner, PropertyInfo info, Source source);
    ~QProperty() override;

    bool isSaved() const { return m_saved; }
    // Creates the archive tracker and installs it: from now on each change of the value is written to
    // the user's settings archive.
    void initialSaveTracker();
    std::string getId() const { return getName(); }
    // The companion whose value is "1" or "0" for this property's mutability and which announces
    // each change of it.
    std::shared_ptr<QProperty> getMutableWrapper() const;

    // Posts one EmitPropertyEvent to this object unless signals are blocked. Any thread.
    virtual void postEmitSignal();

signals:
    void signalModified(const Utilities::QProperty& property);

public slots:
    void slotSetValue(const std::string& value, Utilities::IProperty::Source source);
    void slotSetValue(const QString& value, Utilities::IProperty::Source source);
    void slotSetValue(const Utilities::QProperty& other, Utilities::IProperty::Source source);
    void slotSetValueAsBool(bool value, Utilities::IProperty::Source source);
    void slotSetValueAsInt(int value, Utilities::IProperty::Source source);
    void slotSetValueAsStringVector(const std::vector<std::string>& value, Utilities::IProperty::Source source);
    void slotSetValueAsIntVector(const std::vector<int>& value, Utilities::IProperty::Source source);
    std::string slotGetValue() const;
    QString slotGetValueAsQString() const;
    bool slotGetValueAsBool() const;
    int slotGetValueAsInt() const;
    std::vector<std::string> slotGetValueAsStringVector() const;
    std::vector<int> slotGetValueAsIntVector() const;
    virtual void setSaved(bool value);
    virtual bool isUserSpecified() const;
    // Changes made while set are never announced; events already posted still arrive.
    void blockPropertySignals(bool block);

protected:
    struct CompanionTag {};
    // A property without its own tracker or companion (the mutability wrapper).
    QProperty(const IProperties* owner, PropertyInfo info, Source source, CompanionTag);

    void customEvent(QEvent* event) override;

private:
    void onMutableChanged();

    std::atomic<bool> m_saved{false};
    std::atomic<bool> m_signalsBlocked{false};
    std::shared_ptr<QPropertyMutableWrapper> m_mutableWrapper;
};

} // namespace Utilities
