#pragma once

#include "DomainSourceUpdate.h"

#include <string>

// One announced source with its name in the sender's source list.
struct VideoSourceUpdate {
    std::string name;
    DomainSourceUpdate update;
};
