#pragma once

#include <QString>

class QWidget;

// A display window's toolbar as the toolbar service sees it. UI thread only. The domain places a
// group's two widgets on the toolbar but never deletes them: the group that made them does.
class IDomainToolbar {
public:
    virtual ~IDomainToolbar() = default;
    virtual void addGroup(QString name, QWidget* group, QWidget* extension) = 0;
    // Either widget may be null when it was destroyed first.
    virtual void removeGroup(QString name, QWidget* group, QWidget* extension) = 0;
    // Null once the toolbar is gone.
    virtual QWidget* widget() = 0;
    virtual bool supportsQML() = 0;
};
