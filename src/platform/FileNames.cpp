/*
 * Walks the bytes, copying whole strict UTF-8 sequences and turning each remaining byte into one
 * character.
 */
#include "platform/FileNames.h"

juce::String readableFileName (std::string_view name)
{
    juce::String readable;

    for (size_t i = 0; i < name.size();)
    {
        if (const auto length = strictUtf8SequenceLength (name, i); length > 0 && name[i] != 0)
        {
            readable += juce::String::fromUTF8 (name.data() + i, (int) length);
            i += length;
        }
        else
        {
            // Without the unsigned step, a signed char 0xe9 would widen to a negative number.
            readable += juce::String::charToString ((juce::juce_wchar) (juce::uint8) name[i]);
            ++i;
        }
    }

    return readable;
}
