#include "cli/TuneTarget.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (TuneTarget, APitchClassTakesTheNearestOctaveTheDetectorCanMeasure)
{
    const struct
    {
        const char* target;
        double kickHz;
        int note;
    } cases[] = {
        { "F", 31.0, 29 },    // F0 (21.8 Hz) is as near, but below what can be measured: F1
        { "F", 55.0, 29 },    // F1 4 down, F2 8 up
        { "F", 150.0, 41 },   // F3 (175 Hz) is nearer, but above: F2
        { "A", 55.0, 33 },    // its own note
        { "D#", 158.0, 51 },  // D#3, 156 Hz
        { "B", 30.0, 23 },    // B0, 30.9 Hz
        { "C", 46.25, 36 },   // F#1: C1 and C2 are 6 away, C1 (32.7 Hz) the lower
        { "C", 34.0, 24 },
        { "F1", 150.0, 29 },  // an octave given is kept, however far
    };

    for (const auto& c : cases)
    {
        const auto target = TuneTarget::parse (c.target);
        ASSERT_TRUE (target.has_value());
        EXPECT_EQ (target->noteFor (c.kickHz), c.note) << c.target << " for " << c.kickHz << " Hz";
    }
}
