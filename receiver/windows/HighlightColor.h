#pragma once

#include <QString>

namespace Receiver {

// The colour of a display view's setup-mode highlight as its setting writes it: four blank-
// separated fields, opacity (0.0 to 1.0), red, green and blue (0 to 255), "0.5 128 128 128" being
// a half-transparent grey. Runs of blanks are one separator; no other character separates. The
// opacity is the leading number of its field, the colours decimal or hexadecimal after "0x"; a
// missing or unreadable field is 0 and fields after the fourth are ignored. The ranges are the
// overlay's to keep. A value type.
struct HighlightColor {
    double opacity = 0.0;
    int red = 0;
    int green = 0;
    int blue = 0;

    static HighlightColor parse(const QString& text);
};

} // namespace Receiver
