#include "QPropertyMutableWrapper.h"

#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"

namespace Utilities {

namespace {
PropertyInfo companionInfo(const QProperty* owner)
{
    // Named after the companion it stands for, so that logs and holders can tell which one it is.
    PropertyInfo info;
    info.name = owner->getName() + ".IsMutable";
    info.isMutable = true;
    return info;
}
} // namespace

QPropertyMutableWrapper::QPropertyMutableWrapper(QProperty* owner, const IProperties* system)
    : QProperty(system, companionInfo(owner), IProperty::DEFAULT, CompanionTag{}), m_owner(owner)
{
}

std::string QPropertyMutableWrapper::getValue() const
{
    const QProperty* owner = m_owner;
    return Cxx::Internal::toString<bool>()(owner != nullptr && owner->isMutable());
}

void QPropertyMutableWrapper::setValue(std::string value, const Source& source)
{
    QProperty* owner = m_owner;
    if (owner == nullptr) {
        throw Exception("QPropertyMutableWrapper::setValue - the property " + getName() + " no longer exists");
    }
    bool mutableNow = false;
    Cxx::Internal::fromString<bool>()(mutableNow, value);
    owner->setMutable(mutableNow, source);
}

} // namespace Utilities
