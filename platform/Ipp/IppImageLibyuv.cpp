/*
 * Converts between 4:2:0 YCbCr and packed RGB, and shuffles, copies, transposes, mirrors and
 * resizes images, mostly by handing the work to libyuv and otherwise with short loops. Each image
 * call checks its pointers first, then sizes and other arguments, and returns an error before it
 * touches a pixel. Resizing is a sequence: ask for the spec size, initialise the spec, ask for the
 * buffer size, then resize, with the spec carrying both image sizes from step to step. The only
 * data this code itself keeps between calls is a per-thread row buffer in the alpha-preserving
 * copy.
 */
#include "IppImage.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/cpu_id.h>
#include <libyuv/planar_functions.h>
#include <libyuv/rotate_argb.h>
#include <libyuv/scale_argb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace Platform {
namespace Ipp {
namespace {

// Negative sizes are refused along with empty ones. libyuv reads a negative height as a request to
// flip the image, so one must not get through to it.
bool badRoi(IppiSize roi)
{
    return roi.width <= 0 || roi.height <= 0;
}

// 4:2:0 keeps one Cb and Cr pair for a 2 x 2 block of pixels, so both sides must be even: 4 x 2
// passes and needs 2 x 1 chroma samples, 3 x 2 is refused.
bool badRoi420(IppiSize roi)
{
    return badRoi(roi) || roi.width % 2 != 0 || roi.height % 2 != 0;
}

// Folds the null tests with ||. Callers that take an array of planes test the array pointer in a
// first call and its elements in a second, so that the elements are not read through a null array.
template <typename... P> bool anyNull(P... pointers)
{
    return ((pointers == nullptr) || ...);
}

// libyuv writes opaque alpha; another value is set afterwards.
void setAlpha(Ipp8u* dst, int dstStep, IppiSize roi, Ipp8u alpha)
{
    // 255 is what libyuv has already written, so the usual opaque case costs no second pass over
    // the image.
    if (alpha == 255)
        return;
    for (int y = 0; y < roi.height; ++y) {
        // The offset is widened before the multiplication so that tall images with large steps do
        // not overflow an int; a negative step walks upwards from dst.
        Ipp8u* row = dst + static_cast<std::ptrdiff_t>(y) * dstStep;
        for (int x = 0; x < roi.width; ++x)
            row[4 * x + 3] = alpha;
    }
}

// libyuv reports success as 0. Any other result becomes the one code ippStsSizeErr, so the caller
// cannot tell libyuv's reasons apart.
IppStatus status(int libyuvResult)
{
    return libyuvResult == 0 ? ippStsNoErr : ippStsSizeErr;
}

// A 32-bit pixel row step: a multiple of 4 whose size holds the row.
bool badStep32(int step, int width)
{
    // The sign is dropped, so steps of bottom-up images pass too. For a width of 8 the row takes
    // 32 bytes: steps of 32 and -32 pass, 28 is too short and 34 is not a multiple of 4. The long
    // long arithmetic keeps both the absolute value and 4 * width from overflowing.
    return step % 4 != 0 || std::abs(static_cast<long long>(step)) < 4LL * width;
}

// Whether the bytes the rows of the two images span meet.
bool overlaps(const void* a, int aStep, IppiSize aSize, const void* b, int bStep, IppiSize bSize)
{
    // Gives the half-open byte range from the lowest row's start to the end of the highest row's
    // pixels. With step -16, height 3 and width 4 the rows reach 32 bytes below p, so the range is
    // p - 32 up to p + 16. Padding after the highest row is not counted.
    const auto span = [](const void* p, int step, IppiSize size) {
        const auto first = reinterpret_cast<std::uintptr_t>(p);
        const std::intptr_t rows = static_cast<std::intptr_t>(step) * (size.height - 1);
        const std::uintptr_t low = rows < 0 ? first + rows : first;
        const std::uintptr_t high = (rows < 0 ? first : first + rows) + 4u * static_cast<unsigned>(size.width);
        return std::pair<std::uintptr_t, std::uintptr_t>(low, high);
    };
    const auto x = span(a, aStep, aSize), y = span(b, bStep, bSize);
    // The ends are exclusive, so images that lie directly one after the other do not meet. Padding
    // between rows does count: two images side by side in one buffer are reported as overlapping
    // although they share no pixel.
    return x.first < y.second && y.first < x.second;
}

// Written by ippiResizeLinearInit_8u and compared by the calls that read a spec, so that zeroed or
// unrelated memory is refused before its sizes are used.
constexpr std::uint32_t kResizeSpecMagic = 0x52735a31u;

} // namespace

IppStatus ippInit()
{
    // libyuv otherwise detects the processor lazily in whichever call comes first, on any thread.
    libyuv::InitCpuFlags();
    return ippStsNoErr;
}

// State of one resize, placed in memory the caller provides. It holds no filter coefficients, just
// the tag and the two sizes, so its size does not depend on the images.
struct IppiResizeSpec_32f {
    std::uint32_t magic;
    // The resize call has no source size argument; this field is where it gets one, both for the
    // step check and for scaling.
    IppiSize src;
    IppiSize dst;
};

// libyuv names packed formats by their little-endian word: its ARGB is B, G, R, A in memory
// (our BGR) and its ABGR is R, G, B, A (our RGB); RAW is R, G, B.

IppStatus ippiYCbCr420ToRGB_8u_P2C4R(const Ipp8u* pSrcY, int srcYStep, const Ipp8u* pSrcCbCr, int srcCbCrStep,
                                     Ipp8u* pDst, int dstStep, IppiSize roi, Ipp8u alpha)
{
    if (anyNull(pSrcY, pSrcCbCr, pDst))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    const int rc = libyuv::NV12ToABGR(pSrcY, srcYStep, pSrcCbCr, srcCbCrStep, pDst, dstStep, roi.width, roi.height);
    // Has to follow the conversion, which writes 255 into every alpha byte and would overwrite a
    // value set earlier.
    setAlpha(pDst, dstStep, roi, alpha);
    return status(rc);
}

IppStatus ippiYCbCr420ToBGR_8u_P2C4R(const Ipp8u* pSrcY, int srcYStep, const Ipp8u* pSrcCbCr, int srcCbCrStep,
                                     Ipp8u* pDst, int dstStep, IppiSize roi, Ipp8u alpha)
{
    if (anyNull(pSrcY, pSrcCbCr, pDst))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    // Differs from the RGB variant just in the libyuv call: ARGB in libyuv's naming puts blue in
    // the first byte.
    const int rc = libyuv::NV12ToARGB(pSrcY, srcYStep, pSrcCbCr, srcCbCrStep, pDst, dstStep, roi.width, roi.height);
    setAlpha(pDst, dstStep, roi, alpha);
    return status(rc);
}

IppStatus ippiYCbCr420ToYCrCb420_8u_P2P3R(const Ipp8u* pSrcY, int srcYStep, const Ipp8u* pSrcCbCr, int srcCbCrStep,
                                          Ipp8u* pDst[3], int dstStep[3], IppiSize roi)
{
    if (anyNull(pSrcY, pSrcCbCr, pDst) || anyNull(pDst[0], pDst[1], pDst[2]))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    // The destination array is ordered Y, Cr, Cb, while libyuv takes Y, U (Cb), V (Cr). Planes 2
    // and 1 are therefore passed crosswise, each with its own step; swapping a plane without its
    // step would garble rows whenever the steps differ.
    return status(libyuv::NV12ToI420(pSrcY, srcYStep, pSrcCbCr, srcCbCrStep, pDst[0], dstStep[0], pDst[2], dstStep[2],
                                     pDst[1], dstStep[1], roi.width, roi.height));
}

// Writes three bytes per pixel, so there is no alpha to set. The source planes are in the order Y,
// Cb, Cr and go to libyuv unswapped.
IppStatus ippiYCbCr420ToRGB_8u_P3C3R(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDst, int dstStep,
                                     IppiSize roi)
{
    if (anyNull(pSrc, pDst) || anyNull(pSrc[0], pSrc[1], pSrc[2]))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    return status(libyuv::I420ToRAW(pSrc[0], srcStep[0], pSrc[1], srcStep[1], pSrc[2], srcStep[2], pDst, dstStep,
                                    roi.width, roi.height));
}

IppStatus ippiYCbCr420ToRGB_8u_P3C4R(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDst, int dstStep,
                                     IppiSize roi, Ipp8u alpha)
{
    if (anyNull(pSrc, pDst) || anyNull(pSrc[0], pSrc[1], pSrc[2]))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    const int rc = libyuv::I420ToABGR(pSrc[0], srcStep[0], pSrc[1], srcStep[1], pSrc[2], srcStep[2], pDst, dstStep,
                                      roi.width, roi.height);
    setAlpha(pDst, dstStep, roi, alpha);
    return status(rc);
}

IppStatus ippiYCrCb420ToYCbCr420_8u_P3P2R(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDstY, int dstYStep,
                                          Ipp8u* pDstCbCr, int dstCbCrStep, IppiSize roi)
{
    if (anyNull(pSrc, pDstY, pDstCbCr) || anyNull(pSrc[0], pSrc[1], pSrc[2]))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    // The source array holds Cr at index 1 and Cb at index 2, so index 2 is passed as U. This
    // undoes the plane order produced by ippiYCbCr420ToYCrCb420_8u_P2P3R.
    return status(libyuv::I420ToNV12(pSrc[0], srcStep[0], pSrc[2], srcStep[2], pSrc[1], srcStep[1], pDstY, dstYStep,
                                     pDstCbCr, dstCbCrStep, roi.width, roi.height));
}

IppStatus ippiYCbCr420ToBGR_8u_P3C4R(const Ipp8u* const pSrc[3], const int srcStep[3], Ipp8u* pDst, int dstStep,
                                     IppiSize roi, Ipp8u alpha)
{
    if (anyNull(pSrc, pDst) || anyNull(pSrc[0], pSrc[1], pSrc[2]))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    const int rc = libyuv::I420ToARGB(pSrc[0], srcStep[0], pSrc[1], srcStep[1], pSrc[2], srcStep[2], pDst, dstStep,
                                      roi.width, roi.height);
    setAlpha(pDst, dstStep, roi, alpha);
    return status(rc);
}

IppStatus ippiRGBToYCrCb420_8u_AC4P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], const int dstStep[3],
                                      IppiSize roi)
{
    if (anyNull(pSrc, pDst) || anyNull(pDst[0], pDst[1], pDst[2]))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    // Destination planes are Y, Cr, Cb, hence index 2 before index 1. The BGR counterpart with
    // three planes writes Y, Cb, Cr instead, so the two arrays are not interchangeable.
    return status(libyuv::ABGRToI420(pSrc, srcStep, pDst[0], dstStep[0], pDst[2], dstStep[2], pDst[1], dstStep[1],
                                     roi.width, roi.height));
}

IppStatus ippiRGBToYCbCr420_8u_C4P2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDstY, int dstYStep, Ipp8u* pDstCbCr,
                                     int dstCbCrStep, IppiSize roi)
{
    if (anyNull(pSrc, pDstY, pDstCbCr))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    return status(libyuv::ABGRToNV12(pSrc, srcStep, pDstY, dstYStep, pDstCbCr, dstCbCrStep, roi.width, roi.height));
}

IppStatus ippiBGRToYCbCr420_8u_AC4P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], const int dstStep[3],
                                      IppiSize roi)
{
    if (anyNull(pSrc, pDst) || anyNull(pDst[0], pDst[1], pDst[2]))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    return status(libyuv::ARGBToI420(pSrc, srcStep, pDst[0], dstStep[0], pDst[1], dstStep[1], pDst[2], dstStep[2],
                                     roi.width, roi.height));
}

IppStatus ippiBGRToYCbCr420_8u_AC4P2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDstY, int dstYStep, Ipp8u* pDstCbCr,
                                      int dstCbCrStep, IppiSize roi)
{
    if (anyNull(pSrc, pDstY, pDstCbCr))
        return ippStsNullPtrErr;
    if (badRoi420(roi))
        return ippStsSizeErr;
    return status(libyuv::ARGBToNV12(pSrc, srcStep, pDstY, dstYStep, pDstCbCr, dstCbCrStep, roi.width, roi.height));
}

// dstOrder[i] names the source channel that lands in output channel i, counted in memory order. An
// entry may occur twice, which copies one source channel into two outputs.
IppStatus ippiSwapChannels_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                                  const int dstOrder[4])
{
    if (anyNull(pSrc, pDst, dstOrder))
        return ippStsNullPtrErr;
    if (badRoi(roi))
        return ippStsSizeErr;
    // ARGBShuffle takes a pattern for four pixels at a time, so the order is repeated with offsets
    // 0, 4, 8 and 12. The order {3, 0, 1, 2} becomes 3, 0, 1, 2, 7, 4, 5, 6 and so on.
    Ipp8u shuffler[16];
    for (int i = 0; i < 4; ++i) {
        // Entries outside 0 to 3 would pick bytes from a neighbouring pixel. The check runs while
        // the table is built, before the destination is touched.
        if (dstOrder[i] < 0 || dstOrder[i] > 3)
            return ippStsSizeErr;
        for (int pixel = 0; pixel < 4; ++pixel)
            shuffler[4 * pixel + i] = static_cast<Ipp8u>(4 * pixel + dstOrder[i]);
    }
    // Exchanging the first and third channel is the plain red and blue swap, for which libyuv has
    // a dedicated routine.
    if (dstOrder[0] == 2 && dstOrder[1] == 1 && dstOrder[2] == 0 && dstOrder[3] == 3)
        return status(libyuv::ARGBToABGR(pSrc, srcStep, pDst, dstStep, roi.width, roi.height));
    return status(libyuv::ARGBShuffle(pSrc, srcStep, pDst, dstStep, shuffler, roi.width, roi.height));
}

IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    if (anyNull(pSrc, pDst))
        return ippStsNullPtrErr;
    if (badRoi(roi))
        return ippStsSizeErr;
    // CopyPlane counts its width in bytes, hence the factor 4. It returns nothing, so success is
    // reported unconditionally.
    libyuv::CopyPlane(pSrc, srcStep, pDst, dstStep, roi.width * 4, roi.height);
    return ippStsNoErr;
}

IppStatus ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    if (anyNull(pSrc, pDst))
        return ippStsNullPtrErr;
    if (badRoi(roi))
        return ippStsSizeErr;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* in = pSrc + static_cast<std::ptrdiff_t>(y) * srcStep;
        Ipp8u* out = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
        // The source advances by 3 bytes and the destination by 4, and out[3] is left alone: the
        // destination keeps whatever fourth byte it had.
        for (int x = 0; x < roi.width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return ippStsNoErr;
}

IppStatus ippiCopy_8u_AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi)
{
    if (anyNull(pSrc, pDst))
        return ippStsNullPtrErr;
    if (badRoi(roi))
        return ippStsSizeErr;
    // A row of the source takes the destination's alpha, then replaces the destination row: three
    // vector passes over a row that stays in the first-level cache.
    thread_local std::vector<Ipp8u> row;
    // The buffer grows to the widest row a thread has seen and is reused by its later calls. A row
    // of 1920 pixels needs 7680 bytes.
    const size_t bytes = static_cast<size_t>(roi.width) * 4;
    if (row.size() < bytes)
        row.resize(bytes);
    for (int y = 0; y < roi.height; ++y) {
        Ipp8u* out = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
        std::memcpy(row.data(), pSrc + static_cast<std::ptrdiff_t>(y) * srcStep, bytes);
        // The destination is the alpha source here and the temporary row is what gets changed. It
        // must come after the first memcpy, which would otherwise replace the kept alpha, and
        // before the second. The steps are 0 because a single row is processed.
        libyuv::ARGBCopyAlpha(out, 0, row.data(), 0, roi.width, 1);
        std::memcpy(out, row.data(), bytes);
    }
    return ippStsNoErr;
}

IppStatus ippiTranspose_8u_C1IR(Ipp8u* pSrcDst, std::ptrdiff_t srcDstStep, IppiSize roi)
{
    if (pSrcDst == nullptr)
        return ippStsNullPtrErr;
    if (badRoi(roi) || roi.width != roi.height)
        return ippStsSizeErr;
    // Only cells right of the diagonal are visited, so each pair is swapped once; starting c at 0
    // would swap every pair back. For 3 x 3 the pairs are (0,1), (0,2) and (1,2). A negative step
    // works with pSrcDst at the last row.
    for (int r = 0; r < roi.height; ++r)
        for (int c = r + 1; c < roi.width; ++c)
            std::swap(pSrcDst[r * srcDstStep + c], pSrcDst[c * srcDstStep + r]);
    return ippStsNoErr;
}

IppStatus ippiMirror_8u_C1IR(Ipp8u* pSrcDst, std::ptrdiff_t srcDstStep, IppiSize roi, IppiAxis flip)
{
    if (pSrcDst == nullptr)
        return ippStsNullPtrErr;
    if (badRoi(roi) || flip < ippAxsHorizontal || flip > ippAxsBoth)
        return ippStsSizeErr;
    // Runs for the horizontal axis and for both: rows trade places from the outside in. With 5
    // rows, 0 swaps with 4 and 1 with 3, while row 2 stays.
    if (flip != ippAxsVertical) {
        for (int top = 0, bottom = roi.height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(pSrcDst + top * srcDstStep, pSrcDst + top * srcDstStep + roi.width,
                             pSrcDst + bottom * srcDstStep);
    }
    // Runs for the vertical axis and for both, reversing the bytes within each row. For both axes
    // the two passes together make a half turn.
    if (flip != ippAxsHorizontal) {
        for (int r = 0; r < roi.height; ++r)
            std::reverse(pSrcDst + r * srcDstStep, pSrcDst + r * srcDstStep + roi.width);
    }
    return ippStsNoErr;
}

IppStatus ippiResizeGetSize_8u(IppiSize srcSize, IppiSize dstSize, IppiInterpolationType interpolation,
                               std::uint32_t antialiasing, int* pSpecSize, int* pInitBufSize)
{
    if (pSpecSize == nullptr)
        return ippStsNullPtrErr;
    if (badRoi(srcSize) || badRoi(dstSize))
        return ippStsSizeErr;
    if (interpolation != ippLinear || antialiasing != 0)
        return ippStsBadArgErr;
    *pSpecSize = static_cast<int>(sizeof(IppiResizeSpec_32f));
    // The initialisation buffer size is optional. It is 0 because ippiResizeLinearInit_8u takes no
    // work buffer.
    if (pInitBufSize != nullptr)
        *pInitBufSize = 0;
    return ippStsNoErr;
}

// pSpec must point to at least the number of bytes given by ippiResizeGetSize_8u. Nothing is
// allocated, so the caller just releases that memory when done.
IppStatus ippiResizeLinearInit_8u(IppiSize srcSize, IppiSize dstSize, IppiResizeSpec_32f* pSpec)
{
    if (pSpec == nullptr)
        return ippStsNullPtrErr;
    if (badRoi(srcSize) || badRoi(dstSize))
        return ippStsSizeErr;
    *pSpec = IppiResizeSpec_32f{kResizeSpecMagic, srcSize, dstSize};
    return ippStsNoErr;
}

IppStatus ippiResizeGetBufferSize_8u(const IppiResizeSpec_32f* pSpec, IppiSize dstSize, std::uint32_t numChannels,
                                     int* pBufSize)
{
    if (anyNull(pSpec, pBufSize))
        return ippStsNullPtrErr;
    if (pSpec->magic != kResizeSpecMagic)
        return ippStsContextMatchErr;
    if (dstSize.width != pSpec->dst.width || dstSize.height != pSpec->dst.height)
        return ippStsSizeErr;
    if (numChannels != 4)
        return ippStsBadArgErr;
    // libyuv keeps its row buffers itself; one byte keeps the caller's allocation valid.
    *pBufSize = 1;
    return ippStsNoErr;
}

IppStatus ippiResizeLinear_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiPoint dstOffset,
                                  IppiSize dstSize, IppiBorderType border, const Ipp8u*,
                                  const IppiResizeSpec_32f* pSpec, Ipp8u* pBuffer)
{
    if (anyNull(pSrc, pDst, pSpec, pBuffer))
        return ippStsNullPtrErr;
    if (pSpec->magic != kResizeSpecMagic)
        return ippStsContextMatchErr;
    // The whole destination is produced in one call: an offset or a size other than the one given
    // at initialisation is refused, so the work cannot be split into tiles.
    if (dstOffset.x != 0 || dstOffset.y != 0 || dstSize.width != pSpec->dst.width ||
        dstSize.height != pSpec->dst.height)
        return ippStsSizeErr;
    if (border != ippBorderRepl)
        return ippStsBadArgErr;
    // Unlike the transpose and mirror of 32-bit pixels, resizing takes top-down images only, so
    // negative steps are refused as well.
    if (badStep32(srcStep, pSpec->src.width) || badStep32(dstStep, dstSize.width) || srcStep < 0 || dstStep < 0)
        return ippStsStepErr;
    if (overlaps(pSrc, srcStep, pSpec->src, pDst, dstStep, dstSize))
        return ippStsBadArgErr;
    return status(libyuv::ARGBScale(pSrc, srcStep, pSpec->src.width, pSpec->src.height, pDst, dstStep, dstSize.width,
                                    dstSize.height, libyuv::kFilterBilinear));
}

IppStatus ippiTranspose_32s_C1R(const Ipp32s* pSrc, int srcStep, Ipp32s* pDst, int dstStep, IppiSize srcRoi)
{
    if (anyNull(pSrc, pDst))
        return ippStsNullPtrErr;
    if (badRoi(srcRoi))
        return ippStsSizeErr;
    // Width and height trade places: a 7 x 5 source gives 5 x 7, so the destination step must hold
    // 5 pixels, 20 bytes, and not 7.
    const IppiSize dstRoi{srcRoi.height, srcRoi.width};
    if (badStep32(srcStep, srcRoi.width) || badStep32(dstStep, dstRoi.width))
        return ippStsStepErr;
    if (overlaps(pSrc, srcStep, srcRoi, pDst, dstStep, dstRoi))
        return ippStsBadArgErr;
    // libyuv's quarter turn clockwise is the transpose of the image read upwards, so handing it
    // the image upwards leaves the plain transpose.
    const auto* src = reinterpret_cast<const Ipp8u*>(pSrc) + static_cast<std::ptrdiff_t>(srcStep) * (srcRoi.height - 1);
    // With h rows, the clockwise turn puts row h - 1 - i of its input into output column i. Read
    // upwards, that input row is source row i, so output row j, column i gets source row i, column
    // j.
    return status(libyuv::ARGBRotate(src, -srcStep, reinterpret_cast<Ipp8u*>(pDst), dstStep, srcRoi.width,
                                     srcRoi.height, libyuv::kRotate90));
}

IppStatus ippiMirror_32s_C1R(const Ipp32s* pSrc, int srcStep, Ipp32s* pDst, int dstStep, IppiSize roi, IppiAxis flip)
{
    if (anyNull(pSrc, pDst))
        return ippStsNullPtrErr;
    if (badRoi(roi))
        return ippStsSizeErr;
    if (flip < ippAxsHorizontal || flip > ippAxsBoth)
        return ippStsBadArgErr;
    if (badStep32(srcStep, roi.width) || badStep32(dstStep, roi.width))
        return ippStsStepErr;
    if (overlaps(pSrc, srcStep, roi, pDst, dstStep, roi))
        return ippStsBadArgErr;
    const auto* src = reinterpret_cast<const Ipp8u*>(pSrc);
    auto* dst = reinterpret_cast<Ipp8u*>(pDst);
    switch (flip) {
    case ippAxsHorizontal:
        // Starting at the last row with the step negated makes a plain copy turn the image upside
        // down.
        libyuv::CopyPlane(src + static_cast<std::ptrdiff_t>(srcStep) * (roi.height - 1), -srcStep, dst, dstStep,
                          4 * roi.width, roi.height);
        return ippStsNoErr;
    case ippAxsVertical:
        return status(libyuv::ARGBMirror(src, srcStep, dst, dstStep, roi.width, roi.height));
    // Leaves the switch for the half turn below, which flips rows and columns in a single libyuv
    // call.
    case ippAxsBoth:
        break;
    }
    return status(libyuv::ARGBRotate(src, srcStep, dst, dstStep, roi.width, roi.height, libyuv::kRotate180));
}

} // namespace Ipp
} // namespace Platform
