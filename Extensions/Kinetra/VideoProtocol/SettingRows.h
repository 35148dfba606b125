#pragma once

#include "receiver/extensions/ExtensionMode.h"

#include <initializer_list>

namespace Utilities {
class IProperties;
}

// One row of a protocol generation's settings table: the key, its default text and the role whose
// registration adds it.
struct SettingRow {
    enum When { SendingSide, ReceivingSide, Always };

    const char* key;
    const char* value;
    When when;
};

// Adds, in table order, every row whose role is in modes: mutable, Active, with source DEFAULT.
// A key already registered keeps its registration (first registration wins). Exceptions of the
// property system leave at once, with the later rows not added; a null property system throws
// Utilities::Exception "Resource is not valid". Runs on the host's start-up thread.
void addSettingRows(Utilities::IProperties* properties, const Cxx::EnumOptions<ExtensionMode>& modes,
                    std::initializer_list<SettingRow> rows);
