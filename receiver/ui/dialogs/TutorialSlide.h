#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <string>

class QMovie;

namespace Receiver {

// The description of one slide: a resource path and whether it is an animated movie.
struct TutorialSlideStr {
    std::string imagePath;
    bool isMovie = false;
};

} // namespace Receiver

class Ui_TutorialSlide {
public:
    QLabel* image = nullptr;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("TutorialSlide"));
        form->resize(670, 470);
        form->setMinimumSize(563, 335);
        form->setStyleSheet(QString());
        image = new QLabel(form);
        image->setObjectName(QStringLiteral("image"));
        image->setGeometry(0, 0, 670, 470);
        form->setWindowTitle(QCoreApplication::translate("TutorialSlide", "Form"));
    }
};

namespace Receiver {

// One slide of a tutorial: a still picture (the label's background image) or a movie that
// starts each time the slide is shown. UI thread only.
class TutorialSlide : public QWidget {
    Q_OBJECT
public:
    static const std::string STYLESHEET_PREFIX;
    static const std::string STYLESHEET_SUFIX;

    explicit TutorialSlide(const TutorialSlideStr& slide);
    ~TutorialSlide() override;

    void setImage(const std::string& path);
    // Starts the movie of a movie slide, then shows the slide.
    void show();
    void startMovie();
    void setTitle(const std::string& title);
    void resumeMovie();
    void stopMovie();

    QLabel* imageLabel() const { return m_ui.image; }
    QMovie* movie() const { return m_movie; }

private:
    Ui_TutorialSlide m_ui;
    std::string m_imagePath;
    bool m_isMovie;
    QMovie* m_movie = nullptr;
};

} // namespace Receiver
