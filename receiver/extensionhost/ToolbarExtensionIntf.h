#pragma once

#include "IDomainToolbar.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

class QEvent;
class QLabel;
class QWidget;

// The toolbar domain of one display window. Each group widget goes into the toolbar's button row
// ("horizontalLayout") just before "separatorMinimizeAndClose", behind a thin separator of its
// own; its extension area goes into the column below ("verticalLayout"). The domain watches the
// three kinds of widget: a hidden group takes its separator and area with it and narrows the
// toolbar, a shown area hides every other one, and the areas follow the toolbar's width.
//
// Threads: UI thread only (the toolbar service hands its calls over). Every widget is guarded; one
// that is gone is skipped.
class ToolbarExtensionIntf : public QObject, public IDomainToolbar {
public:
    struct ToolbarGroupData {
        QString name;
        QPointer<QWidget> group;
        QPointer<QWidget> extension;
        QPointer<QLabel> separator;
    };

    explicit ToolbarExtensionIntf(QWidget* toolbar);
    ~ToolbarExtensionIntf() override;

    void addGroup(QString name, QWidget* group, QWidget* extension) override;
    void removeGroup(QString name, QWidget* group, QWidget* extension) override;
    QWidget* widget() override;
    bool supportsQML() override;

    // Observes, never consumes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleToolbarEvents(QEvent* event);
    void handlePageUpdate(const ToolbarGroupData& data, QEvent* event);
    void handleExtUpdate(const ToolbarGroupData& data, QEvent* event);
    QLabel* makeSeparator(const QString& name);
    void fitToolbar();

    QPointer<QWidget> m_toolbar;
    std::map<QString, ToolbarGroupData> m_groupsByName;
    std::map<const QObject*, ToolbarGroupData> m_groupsByWidget;
    std::map<const QObject*, ToolbarGroupData> m_groupsByExtension;
};
