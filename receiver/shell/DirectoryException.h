#pragma once

#include "utilities/Exception.h"

// What looking up the user's senders in the directory can fail with. The file directory throws the
// first two; the UI director turns each into its error message.
namespace DirectoryException {

class FindDirectoryException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};

class LookupUserNameException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};

class LookupMySystemsException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};

class LookupMySystemsNoneException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};

class SetDirectoryException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};

} // namespace DirectoryException
