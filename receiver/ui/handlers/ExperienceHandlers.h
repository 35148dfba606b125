#pragma once

// The experience and image-quality handlers: the experience mode with its two minimums, the codec
// quality and boost, and the number of image requests a session may have outstanding, applied to
// the sessions; the mode's controls are usable only while some session can adjust its quality.
// UI thread only.

#include "HandlerClass.h"

namespace Receiver {

// The experience group switch; the others ask it whether any session's codec is lossy.
TELVANE_HANDLER_CLASS(ExperienceIsMutableHandler, Bool, 9)
// True when some session of the director reports a lossy codec.
virtual bool isAnySessionLossy() const;
TELVANE_HANDLER_END

// The experience mode: the adaptive-quality check box turns into a mode name on its way to the
// handler ("AdjustImageQuality" checked, "FixedImageQuality" unchecked). Only the three mode names
// are written; any other text is logged and the setting stays.
class ExperienceModeHandler : public TableHandlerString {
    Q_OBJECT
public:
    static constexpr int NUMBER = 10;
    explicit ExperienceModeHandler(IUiDirector& director);
    ~ExperienceModeHandler() override;

    void updateProperty(QString value) override;
    // True without sessions or without a connected one, else when a connected session can adjust.
    virtual bool doesAnySessionSupportExperienceModeAdjustments() const;

signals:
    void signalAdjustImageQualityCheckBoxClicked(QString);

public slots:
    void slotAdjustImageQualityCheckBoxClicked(bool checked);

protected:
    void applyDomain(QString value) override;
    void applyEnable(bool enabled) override;
};

// The two rows of the adaptive quality: usable only while the experience may change, some
// session is lossy, the mode is "AdjustImageQuality" and its check box is usable.
class ExperienceMinImageQualityHandler : public TableHandlerInt {
    Q_OBJECT
public:
    static constexpr int NUMBER = 11;
    explicit ExperienceMinImageQualityHandler(IUiDirector& director);

    // Never above the codec quality: a higher value is shown and stored as the codec quality.
    void updateProperty(int value) override;

public slots:
    void slotEnableUi(bool adjustChecked);

protected:
    void applyDomain(int value) override;
    void applyEnable(bool enabled) override;
};

class ExperienceMinUpdateRateHandler : public TableHandlerInt {
    Q_OBJECT
public:
    static constexpr int NUMBER = 12;
    explicit ExperienceMinUpdateRateHandler(IUiDirector& director);

public slots:
    void slotEnableUi(bool adjustChecked);

protected:
    void applyDomain(int value) override;
    void applyEnable(bool enabled) override;
};

// The image-codec group switch: whatever value a step hands it, the controls follow the stored
// "ImageCodec.IsMutable".
class ImageCodecIsMutableHandler : public TableHandlerBool {
    Q_OBJECT
public:
    static constexpr int NUMBER = 48;
    explicit ImageCodecIsMutableHandler(IUiDirector& director);

public slots:
    // Applies the mutability step again with the stored group switch.
    void slotEnableUi(bool value);

protected:
    void applyEnable(bool enabled) override;
};

// The codec quality of every connected session; the minimum image quality follows it down.
TELVANE_HANDLER_CLASS(ImageCodecQualityHandler, Int, 49)
void updateProperty(int value) override;

protected:
void applyDomain(int value) override;
void applyEnable(bool enabled) override;
TELVANE_HANDLER_END

// The quality boost of every connected session.
TELVANE_HANDLER_CLASS(ImageCodecIsBoostEnabledHandler, Bool, 50)
protected:
void applyDomain(bool value) override;
TELVANE_HANDLER_END

// The outstanding image requests of every connected session: a count below 1 is replaced by the
// setting's default (stored with the source DEFAULT, two ERROR lines) and never reaches a session.
TELVANE_HANDLER_CLASS(MaxImageUpdateRequestsHandler, Int, 51)
// The value when it is 1 or more, else the default after the correction above.
int validatePropertyValue(int value);

protected:
void applyDomain(int value) override;
void showUi(int) override {}
void applyEnable(bool) override {}
TELVANE_HANDLER_END

} // namespace Receiver
