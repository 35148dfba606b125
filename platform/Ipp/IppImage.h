#pragma once

#include "IppMemory.h"

#include <cstddef>
#include <cstdint>

// The 8-bit image primitives of the frame code: 4:2:0 YCbCr to and from packed RGB, plane
// reordering, channel swaps, copies, and in-place transpose and mirror.
//
// Colour: every YCbCr conversion uses the BT.601 matrix with video (limited) range: Y in 16..235,
// Cb and Cr in 16..240 around 128. Packed names give the byte order in memory: "RGB" C4 images
// are R, G, B, A bytes, "BGR" C4 images B, G, R, A; C3 images have no alpha; AC4 sources have an
// alpha byte that is ignored. 4:2:0 chroma has one sample per 2 x 2 pixels; two-plane (P2)
// chroma interleaves Cb then Cr; three-plane (P3) arrays list the planes in the order the name
// gives (YCbCr: Y, Cb, Cr; YCrCb: Y, Cr, Cb).
//
// The 4:2:0 calls want an even ROI width and height, so each reads and writes exactly
// width / 2 x height / 2 chroma samples; how the last row or column of an odd picture is
// treated is the caller's business. Steps are bytes from one row to the next.
//
// Reentrant; any thread. Null pointers give ippStsNullPtrErr, a non-positive or (for 4:2:0)
// odd ROI ippStsSizeErr, and nothing is written then.
namespace Platform {
namespace Ipp {

using Ipp32s = std::int32_t;

struct IppiSize {
    int width;
    int height;
};

struct IppiPoint {
    int x;
    int y;
};

enum IppiAxis : int {
    ippAxsHorizontal = 0, // rows reversed
    ippAxsVertical = 1,   // columns reversed
    ippAxsBoth = 2,
};

// Picks the code paths for this processor once, so that the first image call on a worker thread
// does not detect them itself while other threads may be doing the same. Call it at start-up,
// before any thread converts images; a later call finds the same paths. Always ippStsNoErr.
IppStatus ippInit();

IppStatus ippiYCbCr420ToRGB_8u_P2C4R(const Ipp8u* pSrcY, int srcYStep, const Ipp8u* pSrcCbCr, int srcCbCrStep,
                                     Ipp8u* pDst, int dstStep, IppiSize roi, Ipp8u alpha);
IppStatus ippiYCbCr420ToBGR_8u_P2C4R(const Ipp8u* pSrcY, int srcYStep, const Ipp8u* pSrcCbCr, int srcCbCrStep,
                                     Ipp8u* pDst, int dstStep, IppiSize roi, Ipp8u alpha);
IppStatus ippiYCbCr420ToYCrCb420_8u_P2P3R(const Ipp8u* pSrcY, int srcYStep, const Ipp8u* pSrcCbCr, int srcCbCrStep,
                                          Ipp8u* pDst[3], int dstStep[3], IppiSize roi);
IppStatus ippiYCbCr420ToRGB_8u_P3C3R(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDst, int dstStep,
                                     IppiSize roi);
IppStatus ippiYCbCr420ToRGB_8u_P3C4R(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDst, int dstStep,
                                     IppiSize roi, Ipp8u alpha);
IppStatus ippiYCrCb420ToYCbCr420_8u_P3P2R(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDstY, int dstYStep,
                                          Ipp8u* pDstCbCr, int dstCbCrStep, IppiSize roi);
IppStatus ippiYCbCr420ToBGR_8u_P3C4R(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDst, int dstStep,
                                     IppiSize roi, Ipp8u alpha);
IppStatus ippiRGBToYCrCb420_8u_AC4P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], const int dstStep[3],
                                      IppiSize roi);
IppStatus ippiRGBToYCbCr420_8u_C4P2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDstY, int dstYStep, Ipp8u* pDstCbCr,
                                     int dstCbCrStep, IppiSize roi);
IppStatus ippiBGRToYCbCr420_8u_AC4P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], const int dstStep[3],
                                      IppiSize roi);
IppStatus ippiBGRToYCbCr420_8u_AC4P2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDstY, int dstYStep, Ipp8u* pDstCbCr,
                                      int dstCbCrStep, IppiSize roi);

// Destination byte i of each pixel = source byte dstOrder[i]; every entry 0..3.
IppStatus ippiSwapChannels_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                  const int dstOrder[4]);
IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);
// Three bytes a source pixel onto the first three of each four-byte destination pixel; the
// fourth byte keeps what it held.
IppStatus ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);

// The first three bytes of each four-byte pixel; the destination's fourth byte keeps what it held.
IppStatus ippiCopy_8u_AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi);

// In place on a square one-byte image; the step may be negative (rows read upwards).
IppStatus ippiTranspose_8u_C1IR(Ipp8u* pSrcDst, std::ptrdiff_t srcDstStep, IppiSize roi);
IppStatus ippiMirror_8u_C1IR(Ipp8u* pSrcDst, std::ptrdiff_t srcDstStep, IppiSize roi, IppiAxis flip);

// Bilinear resize of four-channel 8-bit images. The call order is: ippiResizeGetSize_8u for the
// size of the resize state, a state of that many bytes (ippsMalloc_8u), ippiResizeLinearInit_8u,
// ippiResizeGetBufferSize_8u, a work buffer of that size, then ippiResizeLinear_8u_C4R as often as
// wanted for those two sizes. Each channel is resized alone. Sample positions: a reduction maps
// pixel centres onto pixel centres (destination x samples source (x + 0.5) * sw / dw - 0.5); an
// enlargement maps the first and last pixels onto the first and last pixels (source
// x * (sw - 1) / (dw - 1)); rows alike. Weights are kept to 1/128 across and 1/256 down, and
// positions outside the image take the edge pixels (replicated border).
enum IppiInterpolationType : int {
    ippLinear = 2,
};

enum IppiBorderType : int {
    ippBorderRepl = 1,
};

struct IppiResizeSpec_32f;

// Only ippLinear without antialiasing; pInitBufSize (may be null) is always 0 since the linear
// resize needs no initialisation buffer.
IppStatus ippiResizeGetSize_8u(IppiSize srcSize, IppiSize dstSize, IppiInterpolationType interpolation,
                               std::uint32_t antialiasing, int* pSpecSize, int* pInitBufSize);
IppStatus ippiResizeLinearInit_8u(IppiSize srcSize, IppiSize dstSize, IppiResizeSpec_32f* pSpec);
IppStatus ippiResizeGetBufferSize_8u(const IppiResizeSpec_32f* pSpec, IppiSize dstSize, std::uint32_t numChannels,
                                     int* pBufSize);
// The whole destination only: the offset must be (0, 0) and the size the resize state's, the border
// ippBorderRepl (border value unused). Steps must hold a row (4 * width bytes).
IppStatus ippiResizeLinear_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiPoint dstOffset,
                                  IppiSize dstSize, IppiBorderType border, const Ipp8u* pBorderValue,
                                  const IppiResizeSpec_32f* pSpec, Ipp8u* pBuffer);

// 32-bit pixel images; steps are bytes, may be negative (a negative step reads or writes rows
// upwards from the given row) and must be multiples of 4 whose size holds a row. Source and
// destination must not overlap.
// Destination row j, column i = source row i, column j; srcRoi is the source's size, so the
// destination is srcRoi.height wide and srcRoi.width high.
IppStatus ippiTranspose_32s_C1R(const Ipp32s* pSrc, int srcStep, Ipp32s* pDst, int dstStep, IppiSize srcRoi);
IppStatus ippiMirror_32s_C1R(const Ipp32s* pSrc, int srcStep, Ipp32s* pDst, int dstStep, IppiSize roi, IppiAxis flip);

} // namespace Ipp
} // namespace Platform
