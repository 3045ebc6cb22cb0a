#include "platform/StrictUtf8.h"

#include <cstdint>

size_t strictUtf8SequenceLength (std::string_view text, size_t i)
{
    const auto lead = (uint8_t) text[i];

    if (lead < 0x80)
        return 1;

    // C0 and C1 only start overlong forms, F5 and above only what lies beyond U+10FFFF.
    const size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                                                         : lead >= 0xf0 && lead <= 0xf4   ? 4
                                                                                          : 0;

    if (length == 0 || length > text.size() - i)
        return 0;

    uint32_t codePoint = lead & (0xffu >> (length + 1));

    for (size_t k = 1; k < length; ++k)
    {
        const auto next = (uint8_t) text[i + k];

        if ((next & 0xc0) != 0x80)
            return 0;

        codePoint = (codePoint << 6) | (next & 0x3fu);
    }

    // The smallest character each length may carry; anything below is an overlong form.
    const uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    const auto surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    return codePoint >= smallest[length] && codePoint <= 0x10ffff && ! surrogate ? length : 0;
}

bool isStrictUtf8 (std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto length = strictUtf8SequenceLength (text, i);

        if (length == 0 || text[i] == 0)
            return false;

        i += length;
    }

    return true;
}
