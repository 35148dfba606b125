#pragma once

#include "QProperty.h"

namespace Utilities {

// The ".IsMutable" face of a QProperty: its value is "1" or "0" for the owner's mutability and it
// emits signalModified when that changes. Setting its value sets the owner's own mutability under
// the owner's source rules. Created and held by its owner; the owner clears the back pointer when
// it goes, after which the wrapper reads "0" and refuses to be set. Same threads as QProperty.
class QPropertyMutableWrapper : public QProperty {
    Q_OBJECT
public:
    QPropertyMutableWrapper(QProperty* owner, const IProperties* system);

    std::string getValue() const override;
    // Throws Utilities::Exception once the owner is gone, and the owner's refusals.
    void setValue(std::string value, const Source& source) override;

    void detachOwner() { m_owner = nullptr; }

private:
    std::atomic<QProperty*> m_owner;
};

} // namespace Utilities
