#pragma once

#include <QString>

// The style sheets of the control panel's three forms, each naming the kit's typeface: the settings
// pages, the launcher and the about page. The images they name are resources of the kit's bundles.
// Any thread.
namespace ControlPanelStyle {

QString options();
QString launcher();
QString about();

} // namespace ControlPanelStyle
