#pragma once

#include "core/LegacyProtocol/LegacyProtocolTypes.h"
#include "receiver/display/CursorShapeData.h"
#include "utilities/Geometry/Geometry.h"

#include <cstdint>
#include <vector>

// One cursor image as every protocol generation hands it to the host's local cursor. A plain
// value: copies own their planes; producers move the planes in. Every field comes from a sender;
// the display checks the shape before it draws it.
struct CursorShapeData {
    // From the image's top left corner, in pixels.
    Utilities::Geometry::PointT<int> hotSpot{};
    Utilities::Geometry::SizeT<std::uint32_t> size{};
    // 1: a monochrome cursor.
    std::uint8_t imageBitsPerPixel = 0;
    std::vector<std::uint8_t> image;
    // 0: no mask.
    std::uint8_t maskBitsPerPixel = 0;
    std::vector<std::uint8_t> mask;
    // Travels with the shape, never interpreted; -1 when the producer gives none.
    std::int64_t tag = -1;
};

// A legacy shape as the record: hot spot, the size zero-extended from its 16-bit fields, the
// image plane from the shape's second image (its XOR mask or colour image) and the mask plane from
// its first, each plane's depth the low byte of the image's bits per pixel; tag -1.
CursorShapeData cursorShapeFromLegacy(LegacyProtocol::ICursorShapeData shape);

// The record as the host's local cursor takes it; the planes are moved. A side beyond the host's
// integer range arrives as the largest integer, which the host's check refuses by name.
Receiver::CursorShapeData toLocalCursorShape(CursorShapeData shape);

// The local cursor's shape as the record, for observers of the host's cursor; the planes are
// moved and a negative side is taken as 0.
CursorShapeData fromLocalCursorShape(Receiver::CursorShapeData local);
