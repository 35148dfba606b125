#pragma once

#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/MirFormat.h"

#include <cstdint>
#include <string>

// The header record of IPL-style image libraries (144 bytes), filled by convertToIPL so that such a
// library can work on an image's pixels in place.
struct IplImageHeader {
    int nSize;
    int ID;
    int nChannels;
    int alphaChannel;
    int depth;
    char colorModel[4];
    char channelSeq[4];
    int dataOrder;
    int origin;
    int align;
    int width;
    int height;
    void* roi;
    void* maskROI;
    void* imageId;
    void* tileInfo;
    int imageSize;
    char* imageData;
    int widthStep;
    int BorderMode[4];
    int BorderConst[4];
    char* imageDataOrigin;
};

// One uncompressed image in buffer 0, of type "Image_Raw". Created with new (the memory manager's
// storage) and freed by ending its last usage, like every media. The static functions are the
// format arithmetic; failures are thrown as text.
class Media_Image_Raw : public Morvel::Media {
public:
    // The stored alignment is the larger of the requested one and the width's natural one; buffer 0
    // is allocated for the image (not cleared).
    Media_Image_Raw(std::uint32_t width, std::uint32_t height, const MirFormat& format);

    // A new image of the same size, format and timestamp with a copy of the pixels.
    Media_Image_Raw* copy() const;

    std::uint32_t getWidth() const { return m_width; }
    std::uint32_t getHeight() const { return m_height; }
    const MirFormat& getFormat() const { return m_format; }
    unsigned char* getData() const { return static_cast<unsigned char*>(getBuffer(0)); }
    const std::string& getText() const { return m_text; }
    void setText(const std::string& text) { m_text = text; }

    std::uint32_t getRowStepSize() const;
    std::uint32_t getColStepSize() const;
    std::uint32_t getPlaneStepSize() const;

    // Bilinear sampling at (x, y) in [0, 1] of UINT8 (bytes to out) and FLOAT32 (floats) images.
    void getImageValInterp(double x, double y, void* out) const;
    // Fills header so that it views this image's pixels.
    void convertToIPL(IplImageHeader& header) const;

    static bool isSupportedMeaning(const char* meaning);
    static std::uint32_t getNumChannels(const char* meaning);
    static std::uint32_t getNumBitsForType(MirType type);
    static std::uint32_t getNumBytesForType(MirType type);
    static std::uint32_t getNumBitsPerPixel(const MirFormat& format);
    static std::uint32_t getNumBitsForBitDepth(const MirFormat& format);
    static std::uint32_t getNumBytesPerLine(std::uint32_t width, const MirFormat& format);
    static MirAlignment getMaxNaturalAlignment(std::uint32_t width, const MirFormat& format);
    static MirAlignment maxAlignment(MirAlignment a, MirAlignment b);
    static std::uint64_t getNumBytesForImage(std::uint32_t width, std::uint32_t height, const MirFormat& format);
    static std::string format2string(const MirFormat& format);
    static MirFormat string2format(const std::string& text);

    // Copies a w × h region between images of the same format, plane by plane.
    static void copyRegion(const Media_Image_Raw& source, Media_Image_Raw& destination, std::uint32_t srcX,
                           std::uint32_t srcY, std::uint32_t dstX, std::uint32_t dstY, std::uint32_t w,
                           std::uint32_t h);

private:
    ~Media_Image_Raw() override = default;

    std::uint32_t m_width;
    std::uint32_t m_height;
    MirFormat m_format;
    std::string m_text;
};
