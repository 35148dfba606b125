#include "receiver/extensions/ExtensionObject.h"

#include "utilities/Exception.h"
#include "utilities/Random/CxxRandom.h"

ExtensionObject::ExtensionObject(IConnection* connection) : m_connection(connection), m_uniqueId(Cxx::generateUUID())
{
    if (connection == nullptr) {
        throw Utilities::Exception("Invalid connection object");
    }
}

ExtensionObject::~ExtensionObject() = default;
