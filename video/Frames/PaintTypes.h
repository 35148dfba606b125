#pragma once

// How a source pixel S combines with a target pixel T, both 32-bit. Values outside 1 to 3 copy.
enum class PaintOperation : int {
    Copy = 0,
    // T = T AND S.
    And = 1,
    // T = T XOR S.
    Xor = 2,
    // Bytes 0 to 2 move towards the source's by its alpha (byte 3); T's alpha stays.
    Blend = 3,
};

// A painter operation, named when a user asks whether a backend runs it on the graphics processor.
enum class PaintCommand : int {
    CopyRect = 0,
    FillRect = 1,
    ClearRect = 2,
    DrawRect = 3,
    BlendRect = 4,
    DrawFrame = 5,
    ConvertFrame = 6,
    DrawFullColorImage = 7,
    DrawMonochromeImage = 8,
    DrawMaskedColorImage = 9,
};
