#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

class QScrollArea;
class QSlider;

// The value bubble's form: one centred label on the bubble picture.
class Ui_QualityTooltip {
public:
    QLabel* qualityValue = nullptr;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("QualityTooltip"));
        form->resize(55, 44);
        form->setStyleSheet(QStringLiteral(
            "QWidget{background:transparent;}\nQWidget QLabel {color:#a3a3a3; font-size:18px; font-family:Arial; "
            "padding:0px 8px 8px 7px; background-image:url(:/background/quality-tooltip); text-align: center;}"));
        qualityValue = new QLabel(form);
        qualityValue->setObjectName(QStringLiteral("qualityValue"));
        qualityValue->setGeometry(5, 0, 50, 44);
        qualityValue->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        form->setWindowTitle(QCoreApplication::translate("QualityTooltip", "Form"));
        qualityValue->setText(QStringLiteral("55"));
    }
};

namespace Receiver {

// The bubble above the image-quality slider that shows the value under the mouse while the
// slider is dragged; a hidden child of the options widget until then. UI thread only.
class QualityValueBubble : public QWidget {
public:
    // How far above the slider's top the bubble stands.
    static constexpr int OFFSET_ABOVE_SLIDER = 40;

    explicit QualityValueBubble(QWidget* optionsWidget);

    // The slider moved to value while being dragged: shows the bubble centred on the pointer's x
    // (in the options widget's coordinates) above the slider, whose page scrolls in page.
    void follow(int value, int pointerX, const QSlider* slider, const QScrollArea* page);
    // The same with the pointer where the mouse is.
    void follow(int value, const QSlider* slider, const QScrollArea* page);
    // The drag ended: hides the bubble and logs the slider's value at DEBUG.
    void release(const QSlider* slider);

    QString shownText() const { return m_ui.qualityValue->text(); }

private:
    Ui_QualityTooltip m_ui;
};

} // namespace Receiver
