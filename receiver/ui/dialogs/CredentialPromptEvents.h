#pragma once

#include "utilities/CustomEvent.h"

namespace Receiver {

// The events that make a credential prompt object show its dialog on the UI thread; no data.
class UserDomainPasswordEvent : public Utilities::CustomEvent<UserDomainPasswordEvent> {};
class NewPasswordEvent : public Utilities::CustomEvent<NewPasswordEvent> {};

} // namespace Receiver
