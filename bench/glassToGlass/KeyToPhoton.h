#pragma once

// Key to photon, as a person at the viewer feels it: a key pressed in the viewer's window (XTest on
// the viewer's display) travels to the sender, whose terminal echoes it, and its picture comes back
// into the viewer's window. Two probes watch the terminal's first line, one on the sender's display
// (the key has arrived and the terminal drew it) and one where the viewer's window shows that line;
// each press is timed to the first change of each. Between characters a BackSpace takes the
// character away again (that press is waited for, not counted), so every character lands on the
// same cell of a screen that is otherwise still.
//
// A change is a few pixels moving by more than a lossy codec's noise; the viewer's line changing
// before the sender's drew anything is such noise (a late refinement), taken as the new baseline.
//
// Threads: one thread at a time.
#include "bench/glassToGlass/RegionProbe.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KeyTyper;

class KeyToPhoton {
public:
    struct Press {
        double inputMs = 0;  // the press to the sender's terminal showing the character
        double photonMs = 0; // the press to the viewer's window showing it
        int64_t pressedNs = 0, atSenderNs = 0, atViewerNs = 0; // CLOCK_MONOTONIC
    };
    struct Outcome {
        std::vector<Press> presses;
        int noise = 0;     // changes of the viewer's line taken as noise
        std::string error; // when a press never came back: which, and how far it got
    };

    // Null with the reason when a display cannot be opened or lacks XTest or shared memory.
    static std::unique_ptr<KeyToPhoton> open(const std::string& senderDisplay, const std::string& viewerDisplay,
                                             std::string& error);
    ~KeyToPhoton();
    KeyToPhoton(const KeyToPhoton&) = delete;
    KeyToPhoton& operator=(const KeyToPhoton&) = delete;

    // The sender's viewable top-level window of this title (the terminal), in sender coordinates.
    std::optional<RegionProbe::Rect> senderWindow(const std::string& title);
    // Watches line (sender coordinates) on the sender's display and, grown by margin on each side,
    // at line + (dx, dy) on the viewer's display; false when either is off its screen.
    bool watch(const RegionProbe::Rect& line, int dx, int dy, int margin);
    // Waits until the viewer shows the sender's watched line (at some shift within the margin, all
    // but a few pixels alike); false when it did not within boundMs.
    bool showsSender(int boundMs);
    // Presses count characters, each followed by a BackSpace; a press not back within boundMs ends
    // the run with the error. alive says whether the sender and viewer still run.
    Outcome run(int count, int boundMs, const std::function<bool()>& alive);

private:
    KeyToPhoton(std::unique_ptr<RegionProbe> sender, std::unique_ptr<RegionProbe> viewer,
                std::unique_ptr<KeyTyper> typer);
    // Waits until the viewer's line has not changed for a while (bounded); true when it settled.
    bool settle();
    // One press of keysym; false with the error when it did not come back.
    bool press(unsigned long keysym, int boundMs, const std::function<bool()>& alive, Press& timing, Outcome& outcome);

    std::unique_ptr<RegionProbe> m_sender;
    std::unique_ptr<RegionProbe> m_viewer;
    std::unique_ptr<KeyTyper> m_typer;
    std::vector<uint32_t> m_senderBase, m_viewerBase, m_senderNow, m_viewerNow;
};
