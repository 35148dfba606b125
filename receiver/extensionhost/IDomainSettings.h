#pragma once

#include "IDomainDiagnostics.h"

#include <QString>

#include <memory>

class QWidget;

// The host's options window as the settings-window service sees it. UI thread only; the answers of
// isAdmin, supportsQML and diagnostics do not change over the domain's life.
class IDomainSettings {
public:
    virtual ~IDomainSettings() = default;
    // Places widget in the options window under caption; the domain does not take ownership.
    virtual void addPage(QString caption, QWidget* widget) = 0;
    // Takes the page off the options window; widget is null when it was destroyed first.
    virtual void removePage(QString caption, QWidget* widget) = 0;
    virtual bool isAdmin() = 0;
    virtual bool supportsQML() = 0;
    // Empty when the domain runs no diagnostics.
    virtual std::shared_ptr<IDomainDiagnostics> diagnostics() = 0;
    // The widget that holds the pages, or null.
    virtual QWidget* widget() = 0;
};
