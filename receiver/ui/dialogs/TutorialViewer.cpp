/*
 * Builds a row of slides inside one wide container and moves between them by setting the scroll
 * area's horizontal position. showTutorial creates a slide and a disc for each description; the
 * arrows and discs then go through updateCurrentIndex, which sets the buttons, and
 * updateScrollerPosition, which scrolls and shows the slide. Slides and discs share the same
 * index, so the two lists must stay in step. Tutorial supplies the descriptions for the gesture
 * tour.
 */
#include "receiver/ui/dialogs/TutorialViewer.h"

#include "utilities/Log/LogStream.h"

#include <QScrollBar>
#include <QSignalMapper>

namespace Receiver {

const QSize TutorialViewer::WINDOW_SIZE(710, 586);

TutorialViewer::TutorialViewer(std::list<TutorialSlideStr> slides)
    : m_root(new QWidget), m_mapper(new QSignalMapper(this))
{
    m_ui.setupUi(m_root);
    initUI();
    connectSignals();
    m_slideList = std::move(slides);
    prepareTitlebar();
    setFixedSize(WINDOW_SIZE);
}

TutorialViewer::~TutorialViewer()
{
    LOG_DEBUG("TutorialViewer::dtor");
}

void TutorialViewer::initUI()
{
    setTitle(QStringLiteral(" "));
    resize(WINDOW_SIZE);
    setModal(true);
    setModalAppearance();
    hideAllChromeButtons();
    removeHeader();
    scrollArea->setStyleSheet(m_root->styleSheet());
    scrollArea->setWidget(m_root);
    m_ui.breadcrumbModel->hide();
    // QScrollArea::setWidget takes ownership of the new container and deletes the widget held
    // before, so the form's pointer to the old contents is cleared below.
    m_slideContainer = new QWidget(this);
    m_ui.slideScroller->setWidget(m_slideContainer);
    m_ui.scrollAreaWidgetContents = nullptr;
}

void TutorialViewer::connectSignals()
{
    connect(m_ui.nextPB, &QPushButton::clicked, this, &TutorialViewer::slotNextClicked);
    connect(m_ui.previousPB, &QPushButton::clicked, this, &TutorialViewer::slotPreviousClicked);
    connect(m_ui.closeTourPB, &QPushButton::clicked, this, &TutorialViewer::slotCloseTourClicked);
}

void TutorialViewer::prepareTitlebar()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

void TutorialViewer::setSlideList(std::list<TutorialSlideStr> slides)
{
    m_slideList = std::move(slides);
}

// Call it once per viewer: building only appends to the slide and disc lists. The index is set
// before there are discs, so addNavigationButton checks the first one itself.
void TutorialViewer::showTutorial()
{
    updateCurrentIndex(0);
    updateSlideShow();
    updateScrollerPosition();
    show();
}

void TutorialViewer::updateSlideShow()
{
    int i = 0;
    for (const TutorialSlideStr& slide : m_slideList) {
        createSlideItem(slide, i);
        addNavigationButton(i);
        ++i;
    }
}

// The last slide's width stands for all of them, so slides must be equally wide. With no slides it
// is 0, which also keeps the scroll position at 0.
int TutorialViewer::slideWidth() const
{
    return m_slides.isEmpty() ? 0 : m_slides.back()->width();
}

void TutorialViewer::createSlideItem(const TutorialSlideStr& description, int i)
{
    auto* slide = new TutorialSlide(description);
    // The slide is constructed without a parent; from here on the container owns it and its
    // position counts from the container's left edge. At a width of 670, slide 2 stands at x 1340.
    slide->setParent(m_slideContainer);
    slide->move(i * slide->width(), 0);
    // Appended before the container is resized, because the new width comes from the list: four
    // slides of 670 give 2680.
    m_slides.append(slide);
    updateSlideContainer();
}

void TutorialViewer::updateSlideContainer()
{
    m_slideContainer->setFixedWidth(slideWidth() * m_slides.size());
}

void TutorialViewer::addNavigationButton(int i)
{
    auto* button = new QPushButton(m_ui.breadcrumbLayoutWidget);
    setupNewNavigationButton(i, button);
    m_navigationButtons.append(button);
    if (i == 0)
        button->setChecked(true);
}

void TutorialViewer::setupNewNavigationButton(int i, QPushButton* button)
{
    // The hidden breadcrumbModel serves as the pattern for each disc's style and size.
    button->setStyleSheet(m_ui.breadcrumbModel->styleSheet());
    button->setFixedSize(m_ui.breadcrumbModel->minimumSize());
    button->setCheckable(true);
    // After the leading spacer, so that the discs stand in slide order between the spacers.
    m_ui.breadcrumbLayout->insertWidget(i + 1, button);
    addToSignalMapper(i, button);
}

void TutorialViewer::addToSignalMapper(int i, QPushButton* button)
{
    connect(button, &QPushButton::clicked, m_mapper, QOverload<>::of(&QSignalMapper::map));
    m_mapper->setMapping(button, i);
    // This runs once per disc, but the mapper must be connected only once. Without
    // UniqueConnection, four discs would make one click call the slot four times.
    connect(m_mapper, &QSignalMapper::mappedInt, this, &TutorialViewer::slotNavigationButtonClicked,
            Qt::UniqueConnection);
}

void TutorialViewer::validatePreviousAndNextButtons(int i)
{
    // Both arrows are enabled first, then switched off at the ends: with four discs, index 3
    // disables next and index 0 disables previous.
    m_ui.previousPB->setEnabled(true);
    m_ui.nextPB->setEnabled(true);
    if (i + 1 == m_navigationButtons.size())
        m_ui.nextPB->setEnabled(false);
    if (i == 0)
        m_ui.previousPB->setEnabled(false);
}

void TutorialViewer::updateCurrentIndex(int i)
{
    validatePreviousAndNextButtons(i);
    // Must run before m_currentIndex changes, since it unchecks the disc at the old index.
    updateNavigationButtonState(i);
    m_currentIndex = i;
}

void TutorialViewer::updateNavigationButtonState(int i)
{
    if (m_navigationButtons.isEmpty())
        return;
    // Unchecking comes before checking, so when i is already the current index its disc still ends
    // up checked. That matters because a click on a checkable button toggles it, and clicking the
    // current disc would otherwise leave it unchecked.
    if (m_currentIndex >= 0 && m_currentIndex < m_navigationButtons.size())
        m_navigationButtons[m_currentIndex]->setChecked(false);
    m_navigationButtons[i]->setChecked(true);
}

void TutorialViewer::updateScrollerPosition()
{
    // Index 2 with slides 670 wide scrolls to 1340, the x where createSlideItem put that slide.
    m_ui.slideScroller->horizontalScrollBar()->setValue(m_currentIndex * slideWidth());
    // Goes through TutorialSlide::show, which also starts the movie of a movie slide.
    if (m_currentIndex >= 0 && m_currentIndex < m_slides.size())
        m_slides[m_currentIndex]->show();
}

void TutorialViewer::slotPreviousClicked()
{
    if (m_currentIndex > 0)
        updateCurrentIndex(m_currentIndex - 1);
    // Done even when the index did not change, which brings the current slide back into place if
    // the area was scrolled.
    updateScrollerPosition();
}

void TutorialViewer::slotNextClicked()
{
    if (m_currentIndex + 1 < m_slides.size())
        updateCurrentIndex(m_currentIndex + 1);
    updateScrollerPosition();
}

void TutorialViewer::slotNavigationButtonClicked(int i)
{
    if (i < 0 || i >= m_navigationButtons.size())
        return;
    updateCurrentIndex(i);
    updateScrollerPosition();
}

void TutorialViewer::slotCloseTourClicked()
{
    close();
}

void TutorialViewer::removeSlideItem(const TutorialSlideStr&) {}

Tutorial::~Tutorial()
{
    LOG_DEBUG("Tutorialr::dtor");
}

// The caller may use the returned viewer only while its window is open.
TutorialViewer* Tutorial::showGesturesTutorial()
{
    auto* viewer = new TutorialViewer(getGestureTutorialList());
    viewer->showTutorial();
    return viewer;
}

// The order of this list is the order of the slides and their discs.
std::list<TutorialSlideStr> Tutorial::getGestureTutorialList()
{
    return {createSlide(":/tutorial/gestures/slide01", false), createSlide(":/tutorial/gestures/slide02", false),
            createSlide(":/tutorial/gestures/slide03", false), createSlide(":/tutorial/gestures/slide04", false)};
}

TutorialSlideStr Tutorial::createSlide(std::string path, bool isMovie)
{
    return TutorialSlideStr{std::move(path), isMovie};
}

} // namespace Receiver
