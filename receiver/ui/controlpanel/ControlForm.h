#pragma once

#include "receiver/ui/controlpanel/Ui_ControlFormWidget.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QStateMachine>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <unordered_map>
#include <vector>

class QAbstractTransition;
class QCloseEvent;
class QMovie;
class QPushButton;
class QSignalMapper;
class QStackedWidget;
class QState;
class TavixMainWindow;
class Ui_AboutWindow;
class Ui_OptionsWidget;

// The base of the receiver's control panel window: one stacked area with the launcher page
// ("Home"), the about page ("Info") and the settings pages ("Settings"), switched by a state machine
// on the header buttons, which also animates the host window's size (200 ms). The settings pages can
// be shown in a dialog of their own next to a display window (detached) and come back on the next
// click of the options button or when the dialog closes. Other components add and remove settings
// pages at run time by caption; a new page's side button is named "settingsButton" followed by the
// page's index in the settings stack, and after a removal the remaining added pages' buttons are
// renumbered so that names and indices keep matching.
//
// Abstract: a subclass supplies interactionEnabled. The host window (not owned) frames the form; when
// it is null the form is its own host. UI thread only.
class ControlForm : public QWidget, public Ui::ControlFormWidget {
    Q_OBJECT
public:
    // The launcher size; a subclass may overwrite it in its constructor.
    static QSize LAUNCHER_SIZE;
    static const QSize SETTINGS_SIZE;
    static const QString BUTTON_PREFIX;
    static const QString PRELOADER_STRING;

    explicit ControlForm(TavixMainWindow* hostWindow = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ControlForm() override;

    void setHotkeysSettings();
    void setPerformanceSettings();
    // Shows the settings pages in the detached dialog, parented to window (top level when null).
    void showDetachedSettings(QWidget* window);
    // Nothing to hide on this platform.
    void hideDetachedSettings() {}
    void raiseOptionsWidget();
    // Adds page with a side-menu button captioned caption; a caption already added is replaced in
    // the table (the earlier page stays until it is removed by its widget). A null page is refused.
    virtual void addPage(const QString& caption, QWidget* page);
    // Removes the page added under caption: its button goes and its widget is deleted. With a
    // non-null page only the page of caption that is that widget goes; an absent caption, or a
    // widget that is not such a page, changes nothing.
    virtual void removePage(const QString& caption, QWidget* page);
    void setFooterMessage(const QString& message);
    void removeTutorial();
    void hideOSSpecificElements() {}
    // QWidget::show, activateWindow, then onShow().
    void show();
    // A mapper (child of the form) that turns each button's click into stack->setCurrentIndex with
    // the number the button's object name ends in (0 when it has none).
    QSignalMapper* mapTabsToPages(const QList<QPushButton*>& buttons, QStackedWidget* stack);

    virtual void interactionEnabled(bool enabled) = 0;
    // A setting handler's widget step (the value, or with enable the enabled state) offered to the
    // window first: true when the window applied it under its own rules, false to let the handler
    // show it in its control as usual.
    virtual bool applyHandlerValue(const QString& handler, bool enable, const QVariant& value)
    {
        (void)handler;
        (void)enable;
        (void)value;
        return false;
    }

    // The widget that carries the settings pages, and the forms.
    QWidget* optionsWidget() const { return m_optionsWidget; }
    Ui_OptionsWidget* optionsForm() const { return m_optionsForm; }
    Ui_AboutWindow* aboutForm() const { return m_aboutForm; }
    QWidget* aboutWidget() const { return m_aboutWidget; }
    QWidget* hostWidget() const { return m_host; }
    QDialog* detachedDialog() const { return m_detachedDialog.data(); }
    QMovie* preloaderMovie() const { return m_preloader; }
    // The side-menu button of an added page, or null.
    QPushButton* menuButton(const QString& caption) const;

signals:
    void onShow();
    void windowClosed(QCloseEvent* event);
    void reactiveSettings();
    void resetToHome();

public slots:
    void slotDetachedOptionsClicked();
    void fixLauncherSize();
    void allowTabScroll();
    void disableTabScroll();
    void slotSettingsDialogClosed(int result);
    // The Logging page's View Log (the file the path field shows) and Clear Log.
    void slotViewLogFile();
    void slotClearLogFile();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct DynamicPage {
        QPointer<QPushButton> button;
        QPointer<QWidget> page;
    };

    void aboutSetup();
    void settingsSetup();
    void setupFooter();
    void setupStateMachine();
    void setTooltipText();
    void detachOptionsWidget(QWidget* window);
    void reparentOptionsWidget();
    void renumberPages();
    void dropPage(const DynamicPage& page);
    void hookDebugPanel();
    void releaseDebugPanel();

    TavixMainWindow* m_hostWindow;
    QWidget* m_host;
    Ui_OptionsWidget* m_optionsForm = nullptr;
    Ui_AboutWindow* m_aboutForm = nullptr;
    QWidget* m_optionsWidget = nullptr;
    QSignalMapper* m_settingsMapper = nullptr;
    QWidget* m_aboutWidget = nullptr;
    QStateMachine m_machine;
    QAbstractTransition* m_homeToSettings = nullptr;
    QAbstractTransition* m_infoToSettings = nullptr;
    QState* m_homeState = nullptr;
    QState* m_infoState = nullptr;
    QMovie* m_preloader = nullptr;
    QPointer<QDialog> m_detachedDialog;
    std::unordered_map<QString, DynamicPage> m_pages;
    // Pages whose caption was added again: out of the table, still removable by their widget.
    std::vector<std::pair<QString, DynamicPage>> m_replaced;
};
