/*
 * Puts one picture or movie into a label; the constructor goes through setImage, and the kind of
 * slide is fixed from then on.
 */
#include "receiver/ui/dialogs/TutorialSlide.h"

#include "utilities/Log/LogStream.h"

#include <QMovie>

namespace Receiver {

const std::string TutorialSlide::STYLESHEET_PREFIX = "background-image:url(";
const std::string TutorialSlide::STYLESHEET_SUFIX = ");";

TutorialSlide::TutorialSlide(const TutorialSlideStr& slide)
    : QWidget(nullptr), m_imagePath(slide.imagePath), m_isMovie(slide.isMovie)
{
    m_ui.setupUi(this);
    setImage(m_imagePath);
}

TutorialSlide::~TutorialSlide()
{
    LOG_DEBUG("TutorialSlide::dtor");
}

// A new movie replaces the old one but is not started here; show() or startMovie() does that. A
// still path such as :/a becomes background-image:url(:/a);
void TutorialSlide::setImage(const std::string& path)
{
    m_imagePath = path;
    if (m_isMovie) {
        delete m_movie;
        m_movie = new QMovie(QString::fromStdString(path), QByteArray(), this);
        m_ui.image->setMovie(m_movie);
        return;
    }
    m_ui.image->setStyleSheet(QString::fromStdString(STYLESHEET_PREFIX + path + STYLESHEET_SUFIX));
}

// QWidget::show is not virtual, so a call through a QWidget pointer would skip the movie's start.
void TutorialSlide::show()
{
    startMovie();
    QWidget::show();
}

void TutorialSlide::startMovie()
{
    if (m_movie != nullptr)
        m_movie->start();
}

void TutorialSlide::setTitle(const std::string&) {}

void TutorialSlide::resumeMovie() {}

void TutorialSlide::stopMovie() {}

} // namespace Receiver
