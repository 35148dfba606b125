/*
 * Turns a generation's settings table into property registrations, skipping the rows whose role
 * the host did not ask for.
 */
#include "SettingRows.h"

#include "Properties/IProperties.h"
#include "Properties/PropertyInfo.h"
#include "utilities/SafePtr.h"

namespace {

bool applies(SettingRow::When when, const Cxx::EnumOptions<ExtensionMode>& modes)
{
    switch (when) {
    case SettingRow::SendingSide:
        return modes.contains(ExtensionMode::Service);
    case SettingRow::ReceivingSide:
        return modes.contains(ExtensionMode::Client);
    case SettingRow::Always:
        return true;
    }
    // Reached only by a value outside the three enumerators; such a row is not registered.
    return false;
}

} // namespace

void addSettingRows(Utilities::IProperties* properties, const Cxx::EnumOptions<ExtensionMode>& modes,
                    std::initializer_list<SettingRow> rows)
{
    SafePtr<Utilities::IProperties*> target(properties);
    for (const SettingRow& row : rows) {
        if (!applies(row.when, modes)) {
            continue;
        }
        // Built anew for each row, since addProperty is handed the record by move.
        PropertyInfo info;
        info.name = row.key;
        info.value = row.value;
        info.isMutable = true;
        target->addProperty(std::move(info), Utilities::IProperty::DEFAULT);
    }
}
