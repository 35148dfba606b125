#pragma once

#include "IppMemory.h"

#include <cstddef>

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

struct IppiSize {
    int width;
    int height;
};

enum IppiAxis : int {
    ippAxsHorizontal = 0, // rows reversed
    ippAxsVertical = 1,   // columns reversed
    ippAxsBoth = 2,
};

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
IppStatus ippiYCrCb420ToYCbCr420_8u_P3P2R(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDstY,
                                          int dstYStep, Ipp8u* pDstCbCr, int dstCbCrStep, IppiSize roi);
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

} // namespace Ipp
} // namespace Platform
