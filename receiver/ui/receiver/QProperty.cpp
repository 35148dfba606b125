#include "QProperty.h"

#include "EmitPropertyEvent.h"
#include "QPropertyMutableWrapper.h"
#include "UserArchiveSaveTracker.h"

#include "Properties/PropertyFilters.h"
#include "Properties/TPropertyChangeTracker.h"
#include "receiver/globals/Globals.h"

#include "utilities/CxxConvert.h"

#include <QCoreApplication>

#include <utility>

namespace Utilities {

QProperty::QProperty(const IProperties* owner, PropertyInfo info, Source source)
    : QObject(nullptr), Property(owner, std::move(info), source)
{
    // The tracker holds this object by plain pointer: the property owns the tracker and removes it in
    // its destructor, so the tracker never outlives it.
    registerTracker(std::make_shared<TPropertyChangeTracker<std::string>>(
        [this](const std::string&) { postEmitSignal(); }, QPROPERTY_TRACKER_ID, [this](bool) { onMutableChanged(); }));
    m_mutableWrapper = std::make_shared<QPropertyMutableWrapper>(this, owner);
}

QProperty::QProperty(const IProperties* owner, PropertyInfo info, Source source, CompanionTag)
    : QObject(nullptr), Property(owner, std::move(info), source)
{
}

QProperty::~QProperty()
{
    removeTracker(SAVE_TRACKER_ID);
    removeTracker(QPROPERTY_TRACKER_ID);
    if (m_mutableWrapper) {
        m_mutableWrapper->detachOwner();
    }
    m_mutableWrapper.reset();
}

void QProperty::initialSaveTracker()
{
    // The property owns the tracker and removes it in its destructor, so this stays valid.
    registerTracker(std::make_shared<UserArchiveSaveTracker>("Tavix", Receiver::Globals::PERSISTENT_PROPERTIES_FILE,
                                                             getName(), [this] { return getSource(); }));
}

std::shared_ptr<QProperty> QProperty::getMutableWrapper() const
{
    return m_mutableWrapper;
}

void QProperty::postEmitSignal()
{
    if (m_signalsBlocked) {
        return;
    }
    // Qt takes the event and drops it with this object if it is destroyed first.
    QCoreApplication::postEvent(this, new EmitPropertyEvent(this), Qt::NormalEventPriority);
}

void QProperty::onMutableChanged()
{
    postEmitSignal();
    if (m_mutableWrapper) {
        m_mutableWrapper->postEmitSignal();
    }
}

void QProperty::customEvent(QEvent* event)
{
    if (event->type() != static_cast<QEvent::Type>(EmitPropertyEvent::_eventId)) {
        return;
    }
    emit signalModified(*static_cast<EmitPropertyEvent*>(event)->property());
}

void QProperty::slotSetValue(const std::string& value, Utilities::IProperty::Source source)
{
    setValue(value, source);
}

void QProperty::slotSetValue(const QString& value, Utilities::IProperty::Source source)
{
    setValue(value.toStdString(), source);
}

void QProperty::slotSetValue(const Utilities::QProperty& other, Utilities::IProperty::Source source)
{
    setValue(other.getValue(), source);
}

void QProperty::slotSetValueAsBool(bool value, Utilities::IProperty::Source source)
{
    setValue(Cxx::Internal::toString<bool>()(value), source);
}

void QProperty::slotSetValueAsInt(int value, Utilities::IProperty::Source source)
{
    setValue(Cxx::Internal::toString<int>()(value), source);
}

void QProperty::slotSetValueAsStringVector(const std::vector<std::string>& value, Utilities::IProperty::Source source)
{
    setValue(Cxx::toString(value), source);
}

void QProperty::slotSetValueAsIntVector(const std::vector<int>& value, Utilities::IProperty::Source source)
{
    setValue(Cxx::toString(value), source);
}

std::string QProperty::slotGetValue() const
{
    return getValue();
}

QString QProperty::slotGetValueAsQString() const
{
    return QString::fromStdString(getValue());
}

bool QProperty::slotGetValueAsBool() const
{
    return getValueAs<bool>();
}

int QProperty::slotGetValueAsInt() const
{
    return getValueAs<int>();
}

std::vector<std::string> QProperty::slotGetValueAsStringVector() const
{
    return getValueAs<std::vector<std::string>>();
}

std::vector<int> QProperty::slotGetValueAsIntVector() const
{
    return getValueAs<std::vector<int>>();
}

void QProperty::setSaved(bool value)
{
    m_saved = value;
}

bool QProperty::isUserSpecified() const
{
    return getSource() != IProperty::DEFAULT;
}

void QProperty::blockPropertySignals(bool block)
{
    m_signalsBlocked = block;
}

} // namespace Utilities
