#pragma once

class QObject;

namespace Receiver {

class IMenuBar;

// The director's menu bar: always the native one (MacMenuBar), owned by parent.
class MenuBarFactory {
public:
    static IMenuBar* create(QObject* parent);
};

} // namespace Receiver
