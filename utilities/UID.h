#pragma once

namespace Utilities {

// The next process-wide id (1, 2, ...); atomic, callable from any thread. Ids mean something only
// within one run of the process.
unsigned int createUID();

// Gives each type T a number unique within the process, assigned during static initialisation.
template <typename T> struct UID {
    static int _id;
};

// Another static initialiser (CustomEvent's) may have drawn the id first; the value is zero until
// either runs, and once drawn it is kept.
template <typename T> int UID<T>::_id = UID<T>::_id != 0 ? UID<T>::_id : static_cast<int>(createUID());

} // namespace Utilities
