#pragma once

#include <string>

class IConnection;

// Base of every object an extension makes for one connection. The object's features say which of
// the interfaces IRemoteClient, IVideoClient and ILegacyClient it also derives from; the host
// reaches them by a cross cast. The connection is not owned and outlives the object. The unique
// id is fixed at construction, so it may be read from any thread.
class ExtensionObject {
public:
    // Throws Utilities::Exception "Invalid connection object" for a null connection.
    explicit ExtensionObject(IConnection* connection);
    virtual ~ExtensionObject();

    // The object's class name, used in the host's log lines.
    virtual std::string getId() const = 0;
    // The bitwise OR of Features::Feature bits.
    virtual unsigned features() = 0;
    // The ExtensionMode the object serves.
    virtual unsigned mode() = 0;

    const std::string& uniqueId() const { return m_uniqueId; }

protected:
    IConnection* connection() const { return m_connection; }

private:
    IConnection* m_connection;
    std::string m_uniqueId;
};
