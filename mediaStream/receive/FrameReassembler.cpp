#include "mediaStream/receive/FrameReassembler.h"

#include "mediaStream/Morvel/Media_Image_Raw.h"
#include "mediaStream/Morvel/Output.h"
#include "mediaStream/receive/ImageConverterBGRA.h"
#include "mediaStream/receive/PushMedia.h"
#include "mediaStream/receive/RateObserverT.h"
#include "mediaStream/receive/Yuv420ToBgra.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <cstring>

namespace MediaStream {

namespace {
std::uint32_t checkedSlices(const RateObserverParams* params)
{
    if (!params || !params->geometryLock || params->slices < 1 || params->slices > 31) {
        throw std::string("FrameReassembler: a slice count of 1 to 31 and a geometry lock are needed");
    }
    return static_cast<std::uint32_t>(params->slices);
}
} // namespace

FrameReassembler::FrameReassembler(RateObserverParams* params)
    : Morvel::Task(params ? params->name : std::string(), "FrameReassembler", false)
{
    setExtraParameters(params);
}

FrameReassembler::FrameReassembler(const std::string& name) : Morvel::Task(name, "FrameReassembler", false) {}

void FrameReassembler::setExtraParameters(RateObserverParams* params)
{
    if (m_slices != 0) {
        throw std::string("FrameReassembler::setExtraParameters: the slices are set already");
    }
    m_slices = checkedSlices(params);
    m_geometryLock = params->geometryLock;
    m_placements.resize(m_slices);
    addOutputPin("out", "image", "Image_Raw");
    for (std::uint32_t i = 0; i < m_slices; ++i) {
        addInputPin("in", "image" + std::to_string(i), "Image_Raw");
    }
}

FrameReassembler::~FrameReassembler() = default;

void FrameReassembler::commence()
{
    LOG_DEBUG("FrameReassembler::commence");
    LOG_DEBUG("FrameReassembler::State::reset");
    m_sliceGeometryInitialized = false;
    LOG_DEBUG("FrameReassembler::State::reset - m_sliceGeometryInitialized = false");
}

void FrameReassembler::onGeometryChanged(std::shared_ptr<SlicedFrameGeometry> geometry)
{
    LOG_DEBUG("FrameReassembler::onGeometryChanged");
    LOG_DEBUG("FrameReassembler::State::onGeometryChanged");
    if (!geometry || !m_geometryLock) {
        return;
    }
    Crell::Mutex::Guard guard(*m_geometryLock);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t lastX = -1;
    std::int64_t lastY = -1;
    const std::uint32_t count = std::min<std::uint32_t>(geometry->sliceCount, geometry->slices.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto& slice = geometry->slices[i];
        if (!slice) {
            continue;
        }
        if (slice->x() < 0 || slice->y() < 0 || slice->width() > static_cast<std::uint32_t>(kMaxDimension) ||
            slice->height() > static_cast<std::uint32_t>(kMaxDimension)) {
            LOG_ERROR("geometry refused: slice " << i << " at (" << slice->x() << ", " << slice->y() << ") of "
                                                 << slice->width() << " x " << slice->height()
                                                 << ", places from 0 and sizes up to " << kMaxDimension);
            m_sliceGeometryInitialized = false;
            return;
        }
        if (slice->x() > lastX) {
            width += slice->width();
            lastX = slice->x();
        }
        if (slice->y() > lastY) {
            height += slice->height();
            lastY = slice->y();
        }
    }
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) {
        LOG_ERROR("geometry refused: frame of " << width << " x " << height << ", 1 to " << kMaxDimension
                                                << " each way");
        m_sliceGeometryInitialized = false;
        return;
    }
    m_geometry = std::move(geometry);
    m_frameWidth = static_cast<std::int32_t>(width);
    m_frameHeight = static_cast<std::int32_t>(height);
    m_sliceGeometryInitialized = true;
    LOG_DEBUG("FrameReassembler::State::onGeometryChanged - m_sliceGeometryInitialized = true");
}

bool FrameReassembler::process(const std::string&, const std::vector<Morvel::Media*>& medias, Morvel::Output& output)
{
    if (!m_sliceGeometryInitialized || !m_geometryLock) {
        LOG_DEBUG("FrameReassembler::doProcess: slice geometry not set");
        for (std::size_t i = 0; i < medias.size() && i < m_slices; ++i) {
            if (medias[i]) {
                Morvel::endMediaUsage(medias[i]);
            }
        }
        return true;
    }
    Media_Image_Raw* frame = nullptr;
    {
        Crell::Mutex::Guard guard(*m_geometryLock);
        frame = reassembleFrame(medias);
    }
    pushAndRelease(output, "out", "image", frame);
    return true;
}

FrameReassembler::Placement FrameReassembler::place(Media_Image_Raw* slice, unsigned int i) const
{
    Placement at;
    if (!slice || !m_geometry || i >= m_geometry->slices.size() || !m_geometry->slices[i]) {
        return at;
    }
    const FrameSlice& g = *m_geometry->slices[i];
    const std::int64_t x = g.x();
    const std::int64_t y = g.y();
    const std::int64_t w = std::min<std::int64_t>({g.width(), slice->getWidth(), m_frameWidth - x});
    const std::int64_t h = std::min<std::int64_t>({g.height(), slice->getHeight(), m_frameHeight - y});
    if (x < 0 || y < 0 || w < 1 || h < 1) {
        return at;
    }
    at.x = static_cast<int>(x);
    at.y = static_cast<int>(y);
    at.w = static_cast<int>(w);
    at.h = static_cast<int>(h);
    at.used = true;
    return at;
}

Media_Image_Raw* FrameReassembler::reassembleFrame(const std::vector<Morvel::Media*>& medias)
{
    Media_Image_Raw* frame =
        new Media_Image_Raw(static_cast<std::uint32_t>(m_frameWidth), static_cast<std::uint32_t>(m_frameHeight),
                            ImageConverterBGRA::bgraFormat());
    // Which slices can be placed, and whether they tile the frame exactly; when they do not, the
    // frame starts black so that no byte of an earlier allocation shows.
    std::int64_t area = 0;
    bool tiled = medias.size() >= m_slices;
    for (std::uint32_t i = 0; i < m_slices; ++i) {
        Placement& at = m_placements[i];
        at = Placement();
        auto* slice = i < medias.size() ? dynamic_cast<Media_Image_Raw*>(medias[i]) : nullptr;
        if (slice) {
            const bool bgra = std::strcmp(slice->getFormat().meaning, mirBGRA) == 0 &&
                              slice->getFormat().type == MirType::UINT8 &&
                              slice->getFormat().layout == MirLayout::PIXEL;
            if (bgra || ImageConverterBGRA::isConvertibleYuv420(*slice)) {
                at = place(slice, i);
            }
        }
        if (!at.used) {
            tiled = false;
            continue;
        }
        const FrameSlice& g = *m_geometry->slices[i];
        const bool odd = std::strcmp(slice->getFormat().meaning, mirBGRA) != 0 && ((at.w | at.h) & 1) != 0;
        if (odd || static_cast<std::uint32_t>(at.w) != g.width() || static_cast<std::uint32_t>(at.h) != g.height()) {
            tiled = false;
        }
        area += static_cast<std::int64_t>(at.w) * at.h;
        for (std::uint32_t j = 0; j < i && tiled; ++j) {
            const Placement& o = m_placements[j];
            if (o.used && at.x < o.x + o.w && o.x < at.x + at.w && at.y < o.y + o.h && o.y < at.y + at.h) {
                tiled = false;
            }
        }
    }
    if (!tiled || area != static_cast<std::int64_t>(m_frameWidth) * m_frameHeight) {
        std::memset(frame->getData(), 0, frame->getBufferSize(0));
    }
    for (std::uint32_t i = 0; i < m_slices && i < medias.size(); ++i) {
        auto* slice = dynamic_cast<Media_Image_Raw*>(medias[i]);
        if (slice && m_placements[i].used) {
            if (std::strcmp(slice->getFormat().meaning, mirBGRA) == 0) {
                placeSubframe(frame, slice, m_placements[i]);
            } else {
                convertSubframe(frame, slice, m_placements[i]);
            }
        }
        if (medias[i]) {
            Morvel::endMediaUsage(medias[i]);
        }
    }
    return frame;
}

void FrameReassembler::placeSubframe(Media_Image_Raw* frame, Media_Image_Raw* slice, const Placement& at)
{
    const std::size_t frameStep = frame->getRowStepSize();
    const std::size_t sliceStep = slice->getRowStepSize();
    for (int r = 0; r < at.h; ++r) {
        std::memcpy(frame->getData() + (static_cast<std::size_t>(at.y) + r) * frameStep + 4u * at.x,
                    slice->getData() + static_cast<std::size_t>(r) * sliceStep, 4u * at.w);
    }
}

void FrameReassembler::convertSubframe(Media_Image_Raw* frame, Media_Image_Raw* slice, const Placement& at)
{
    const MirFormat& f = slice->getFormat();
    const std::uint32_t yStep = Media_Image_Raw::getNumBytesPerLine(slice->getWidth(), f);
    const std::uint32_t cStep = Media_Image_Raw::getNumBytesPerLine(slice->getWidth() / 2, f);
    const auto* y = static_cast<const std::uint8_t*>(slice->getBuffer(0));
    const std::uint8_t* cb = y + static_cast<std::size_t>(yStep) * slice->getHeight();
    const std::uint8_t* cr = cb + (static_cast<std::size_t>(cStep) * slice->getHeight()) / 2;
    const int frameStep = static_cast<int>(frame->getRowStepSize());
    std::uint8_t* dst = frame->getData() + static_cast<std::size_t>(at.y) * frameStep + 4u * at.x;
    // Whole chroma samples only: an odd last row or column stays black (the frame was cleared).
    const int w = at.w & ~1;
    const int h = at.h & ~1;
    if (w < 2 || h < 2 ||
        !convertYuv420ToBgra(y, static_cast<int>(yStep), cb, static_cast<int>(cStep), cr, static_cast<int>(cStep), dst,
                             frameStep, w, h, 0)) {
        LOG_ERROR("FrameReassembler::convertSubframe - " << getName() << ": slice of " << at.w << " x " << at.h
                                                         << " not converted, left black");
        for (int r = 0; r < at.h; ++r) {
            std::memset(dst + static_cast<std::size_t>(r) * frameStep, 0, 4u * at.w);
        }
    }
}

} // namespace MediaStream
