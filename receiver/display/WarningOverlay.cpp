#include "WarningOverlay.h"

#include "OverlayImage.h"
#include "Properties/IPropertyAdapter.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <exception>

namespace Receiver {

using namespace Utilities::Rendering;

namespace {

// The setting's own default, for a property system that does not know the name.
constexpr unsigned int kDefaultWarningColor = 0x80b40000u;

unsigned int readWarningColor(std::shared_ptr<Utilities::IPropertyAdapter> adapter)
{
    std::string text;
    try {
        if (!adapter)
            adapter = Utilities::PropertyAdapterFactory::createPropertyAdapter();
        text = adapter->getInternalProperty("ConnectionWarningColor");
    } catch (const std::exception& e) {
        LOG_WARN("ConnectionWarningColor could not be read (" << e.what() << "), using the default");
        return kDefaultWarningColor;
    }
    unsigned int color = 0;
    if (Cxx::Internal::fromString<unsigned int>()(color, text))
        return color;
    // A colour kept in a signed setting is printed as a negative number.
    int signedColor = 0;
    if (Cxx::Internal::fromString<int>()(signedColor, text))
        return static_cast<unsigned int>(signedColor);
    LOG_WARN("ConnectionWarningColor: '" << text << "' is not a 32-bit number, using the default");
    return kDefaultWarningColor;
}

} // namespace

WarningOverlay::WarningOverlay(const QString& imagePath, std::shared_ptr<Utilities::IPropertyAdapter> adapter)
    : m_image(loadOverlayImage(imagePath)), m_color(readWarningColor(std::move(adapter)))
{
}

void WarningOverlay::initializeOverlay()
{
    clearSurfaces();
    createColorSurface();
    if (!m_image.isNull())
        createImageSurface();
}

void WarningOverlay::createColorSurface()
{
    try {
        IRenderResourcePtr surface = createSurface();
        SurfaceAttributes attributes = surface->getAttributes();
        attributes.blended = 1;
        attributes.scaling = FillView;
        surface->setAttributes(attributes);
        surface->fill(Color{static_cast<int>((m_color >> 16) & 0xff), static_cast<int>((m_color >> 8) & 0xff),
                            static_cast<int>(m_color & 0xff), static_cast<int>((m_color >> 24) & 0xff)});
        enqueueSurface(surface);
    } catch (const Utilities::Exception& e) {
        LOG_ERROR("Unable to create Connection Warning tint: " << e.what());
    }
}

void WarningOverlay::createImageSurface()
{
    try {
        enqueueSurface(Receiver::createImageSurface(*this, m_image));
    } catch (const Utilities::Exception&) {
        LOG_ERROR("Unable to create Connection Warning Image");
    }
}

void WarningOverlay::setColor(unsigned int color)
{
    m_color = color;
    if (getSurfaces().size() == 2)
        initializeOverlay();
}

} // namespace Receiver
