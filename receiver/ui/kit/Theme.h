#pragma once

#include <QString>

// The styled window kit's theme: texts, icon styles, resource paths and the style sheets the kit's
// windows switch between. Plain constants; any thread may read them.
namespace Information {
// The product name the kit's windows start with; the owner sets its own title.
extern const QString SOFTWARE_NAME;
namespace DisplayViewWindow {
// The name display windows carry.
extern const QString RECEIVER_NAME;
} // namespace DisplayViewWindow
} // namespace Information

namespace Theme {

namespace Components {
namespace Message {
extern const QString WARNING_TITLE;
extern const QString INFORMATION_TITLE;
extern const QString CRITICAL_TITLE;
extern const QString DEFAULT_TITLE;
extern const QString DEFAULT_MESSAGE;
extern const QString WARNING_ICON;
extern const QString INFORMATION_ICON;
extern const QString CRITICAL_ICON;
extern const QString CONFIRMATION_ICON;
extern const QString DEFAULT_ICON;
} // namespace Message
} // namespace Components

namespace Resources {
extern const QString Tavix_ICON;
extern const QString PRELOADER;
} // namespace Resources

namespace StyleSheet {
namespace HeaderWidget {
extern const QString NORMAL;
extern const QString MAXIMIZED;
extern const QString MAXIMIZE_PB;
extern const QString RESTORE_PB;
} // namespace HeaderWidget
namespace ScrollAreaWidget {
extern const QString NORMAL;
extern const QString MAXIMIZED;
} // namespace ScrollAreaWidget

// The kit's style sheet, which every framed window carries and which cascades to its content.
QString kit();
// The typeface the kit's style sheets name.
QString fontFamily();
} // namespace StyleSheet

} // namespace Theme
