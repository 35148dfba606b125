#pragma once

#include "CustomInvokerT.h"
#include "DirectOutputView.h"
#include "IOutputView.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>

class RenderWidget;

// IOutputView over a widget: each operation runs on the UI thread through execute (type 0). A top
// view ("None") is made by the connection or the renderer over the display view; child views are
// made by createChildView, each over a RenderWidget that is a Qt child of this view's widget.
//
// Threads: the object belongs to the UI thread (its creator moves it there); operations from any
// thread. A child watches its parent through a guarded pointer, so a parent may go first.
class OutputView : public CustomInvokerT<QObject>, public IOutputView {
public:
    // A top view. Throws Utilities::Exception "Invalid view widget supplied" for a null widget.
    explicit OutputView(QWidget* widget);
    // A child view named name inside parent.
    OutputView(std::string name, OutputView* parent, QWidget* widget);
    // A child removes its area on the UI thread without waiting for it.
    ~OutputView() override;

    QWidget* widget() const override;
    std::shared_ptr<IDirectOutputView> directAccess() const override;
    std::future<void> runOnUiThread(std::function<void(QWidget*)> fn) override;
    std::future<std::uint64_t> handle() override;
    std::future<Utilities::Geometry::SizeT<unsigned>> size() override;
    std::future<Utilities::Geometry::RectangleT<int>> rect() override;
    std::future<Utilities::Geometry::RectangleT<int>> visibleRect() override;
    std::future<unsigned> width() override;
    std::future<unsigned> height() override;
    std::future<void> show() override;
    std::future<void> hide() override;
    std::future<std::shared_ptr<IOutputView>> createChildView(std::string name,
                                                              Utilities::Geometry::RectangleT<int> rect) override;
    // Schedules the named area's deletion and forgets the name, so the child view's own end later
    // does not ask again.
    std::future<void> destroyChildView(std::string name) override;

    const std::string& name() const { return m_name; }

private:
    // UI thread: forgets name when it still stands for widget (a later child of the same name
    // keeps its entry).
    void retireChild(const std::string& name, const RenderWidget* widget);

    std::shared_ptr<DirectOutputView> m_direct;
    std::string m_name;
    QPointer<OutputView> m_parent;
    QPointer<RenderWidget> m_renderWidget;
    std::map<std::string, QPointer<RenderWidget>> m_children;
};
