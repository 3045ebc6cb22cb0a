#include "platform/StrictUtf8.h"

#include "persistence/StrictUtf8Cases.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

// Each case alone, at the end of a text, and followed by more text: a sequence that is refused
// stays refused wherever it stands, and one that passes passes everywhere.
TEST (StrictUtf8, RefusesEveryFormJuceMisreadsAndPassesEveryCharacter)
{
    for (const auto& c : utf8cases::cases())
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isStrictUtf8 (c.bytes), c.strict);
        EXPECT_EQ (isStrictUtf8 ("/Kicks/" + c.bytes), c.strict);
        EXPECT_EQ (isStrictUtf8 (c.bytes + ".wav\xc3\xa9"), c.strict);
    }

    EXPECT_TRUE (isStrictUtf8 (""));
    EXPECT_FALSE (isStrictUtf8 ("Kick\0.wav"s)); // a zero byte would end the text for JUCE
}
