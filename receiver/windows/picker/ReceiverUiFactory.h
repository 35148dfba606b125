#pragma once

#include <vector>

class QWidget;

namespace Receiver {

class DisplayView;
class IUiDirector;
class WindowSelectWidget;

// Makes the program's user-interface pieces that have a platform form. Process-wide
// (Utilities::Singleton<ReceiverUiFactory>); UI thread.
class ReceiverUiFactory {
public:
    // A new picker over a copy of the views (a MacWindowSelectWidget); the caller owns it.
    WindowSelectWidget* createWindowSelectWidget(IUiDirector* director, std::vector<DisplayView*> views,
                                                 QWidget* parent, const char* name);
};

} // namespace Receiver
