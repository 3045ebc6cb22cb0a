/*
 * Makes the UI fonts from font files compiled into the binary. A request for a cut goes through
 * fontFrom to getTypeface, which creates the typeface on first use and then serves it from the
 * shared cache while somebody owns that cache.
 */
#include "ui/Fonts.h"

#include <BinaryData.h>

namespace qfx::Fonts
{
std::shared_ptr<TypefaceCache> acquireCache()
{
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<TypefaceCache> cache;
    };
    static Holder holder;

    // Testing and refilling the weak pointer happen under one lock, or two callers could each make
    // a cache.
    const juce::SpinLock::ScopedLockType scope (holder.lock);
    if (auto existing = holder.cache.lock())
        return existing;

    auto fresh = std::make_shared<TypefaceCache>();
    holder.cache = fresh;
    return fresh;
}

juce::Typeface::Ptr getTypeface (const void* data, size_t size)
{
    const auto cache = acquireCache();
    // An unseen address gets a null entry here, filled just below.
    auto& slot = cache->typefaces[data];
    if (slot == nullptr)
        slot = juce::Typeface::createSystemTypefaceFor (data, size);
    return slot;
}

namespace
{
juce::Font fontFrom (const char* data, int size, float height)
{
    juce::Font font (getTypeface (data, (size_t) size));
    font.setHeight (height);
    return font;
}
} // namespace

juce::Font regular (float height)
{
    return fontFrom (BinaryData::QFXUISansRegular_ttf, BinaryData::QFXUISansRegular_ttfSize, height);
}

juce::Font semiBold (float height)
{
    return fontFrom (BinaryData::QFXUISansSemiBold_ttf, BinaryData::QFXUISansSemiBold_ttfSize, height);
}

juce::Font bold (float height)
{
    return fontFrom (BinaryData::QFXUISansBold_ttf, BinaryData::QFXUISansBold_ttfSize, height);
}

float kerningForSpacing (float spacingPixels, float height) noexcept
{
    // 1.4 px at a height of 12 gives 0.1167.
    return height != 0.0f ? spacingPixels / height : 0.0f;
}
} // namespace qfx::Fonts
