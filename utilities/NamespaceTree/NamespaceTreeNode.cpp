/*
 * Builds the malformed-path message around whatever delimiter text the caller passes in.
 */
#include "NamespaceTreeNode.h"

namespace Utilities {

std::string namespaceTreePathErrorMessage(const std::string& delimiter)
{
    return "path must be non-empty and not begin or end with '" + delimiter + "'";
}

} // namespace Utilities
