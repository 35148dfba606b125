#pragma once

#include "receiver/ui/dialogs/TutorialSlide.h"
#include "receiver/ui/dialogs/Ui_TutorialViewer.h"
#include "receiver/ui/kit/TavixMainWindow.h"

#include <QList>
#include <QSize>

#include <list>

class QSignalMapper;

namespace Receiver {

// A tutorial's slide show: a modal, frameless framed window whose picture area scrolls sideways
// from slide to slide, with previous and next arrows, one navigation disc per slide (the current
// one checked) and Close, which deletes the viewer. UI thread only.
class TutorialViewer : public TavixMainWindow {
    Q_OBJECT
public:
    static const QSize WINDOW_SIZE;

    explicit TutorialViewer(std::list<TutorialSlideStr> slides);
    ~TutorialViewer() override;

    // Builds the slides and their discs, goes to the first slide and shows the window.
    void showTutorial();
    // Replaces the descriptions; the slide show already built stays.
    void setSlideList(std::list<TutorialSlideStr> slides);
    void prepareTitlebar() override;

    const Ui_TutorialViewer& form() const { return m_ui; }
    int currentIndex() const { return m_currentIndex; }
    const QList<TutorialSlide*>& slides() const { return m_slides; }
    const QList<QPushButton*>& navigationButtons() const { return m_navigationButtons; }

public slots:
    void slotCloseTourClicked();
    void slotPreviousClicked();
    void slotNextClicked();
    void slotNavigationButtonClicked(int i);

private:
    void initUI();
    void connectSignals();
    void updateCurrentIndex(int i);
    void updateSlideShow();
    void updateScrollerPosition();
    void createSlideItem(const TutorialSlideStr& slide, int i);
    void addNavigationButton(int i);
    void setupNewNavigationButton(int i, QPushButton* button);
    void addToSignalMapper(int i, QPushButton* button);
    void updateSlideContainer();
    void validatePreviousAndNextButtons(int i);
    void updateNavigationButtonState(int i);
    void removeSlideItem(const TutorialSlideStr& slide);
    int slideWidth() const;

    Ui_TutorialViewer m_ui;
    QWidget* m_slideContainer = nullptr;
    QWidget* m_root;
    std::list<TutorialSlideStr> m_slideList;
    QList<TutorialSlide*> m_slides;
    QList<QPushButton*> m_navigationButtons;
    QSignalMapper* m_mapper;
    int m_currentIndex = 0;
};

// The tutorials the receiver offers.
class Tutorial {
public:
    ~Tutorial();

    // Builds and shows a viewer over the gesture tutorial; the viewer deletes itself when closed.
    static TutorialViewer* showGesturesTutorial();
    static std::list<TutorialSlideStr> getGestureTutorialList();
    static TutorialSlideStr createSlide(std::string path, bool isMovie);
};

} // namespace Receiver
