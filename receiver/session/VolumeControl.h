#pragma once

#include <QObject>

// The 0 to 99 scale of the process-wide master volume of audio playback (0.0 to 1.0). The
// control panel's module keeps one for the whole run. Slots run on the caller's thread.
namespace Receiver {

class VolumeControl : public QObject {
    Q_OBJECT

public:
    VolumeControl() = default;
    ~VolumeControl() override = default;

public slots:
    // value / 99 becomes the master volume.
    void setVolume(int value);
    // The master volume on the 0 to 99 scale, to the nearest step: a value set reads back as
    // itself. 99 while no mixer answers.
    int getVolume();
    // Does nothing on this platform.
    void playBeep();
};

} // namespace Receiver
