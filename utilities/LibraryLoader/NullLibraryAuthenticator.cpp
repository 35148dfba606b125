#include "utilities/LibraryLoader/NullLibraryAuthenticator.h"

bool NullLibraryAuthenticator::hasValidSignature(const std::string&)
{
    return true;
}

std::string NullLibraryAuthenticator::error()
{
    return {};
}
