#pragma once

#include "UID.h"

#include <QEvent>

namespace Utilities {

// A Qt event whose type is T's process-unique id plus 1000 (QEvent::User), so every custom event
// class of the program has a type of its own in the user range. Subclasses add their own fields
// and are posted to, or handed to, objects of the UI thread.
template <typename T> class CustomEvent : public QEvent {
public:
    CustomEvent() : QEvent(static_cast<QEvent::Type>(_eventId)) {}

    static int _eventId;

private:
    static int assignEventId()
    {
        // Static initialisers of templates run in no fixed order, so the type's id may not be drawn yet.
        if (UID<T>::_id == 0) {
            UID<T>::_id = static_cast<int>(createUID());
        }
        return UID<T>::_id + QEvent::User;
    }
};

template <typename T> int CustomEvent<T>::_eventId = CustomEvent<T>::assignEventId();

} // namespace Utilities
