#pragma once

#include <functional>
#include <string>

class QObject;

// What a debug control panel may implement besides IDebugControlPanel to put pages of its own into
// the options window: the window hands it a page adder when it is built and a page releaser when
// it goes (the releaser takes the page out of the window without deleting it). A page that is not a
// widget is refused with a log line. Main thread; the functions stay callable after the window is
// gone and then do nothing.
class IDebugPanelPages {
public:
    using PageAdder = std::function<void(const std::string& captionUtf8, QObject* page)>;
    using PageReleaser = std::function<void(QObject* page)>;

    virtual ~IDebugPanelPages() = default;
    virtual void setPageAdder(PageAdder adder) = 0;
    virtual void setPageReleaser(PageReleaser releaser) = 0;
};
