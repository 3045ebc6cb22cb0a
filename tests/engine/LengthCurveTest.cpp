#include "engine/LengthCurve.h"

#include <gtest/gtest.h>

TEST (LengthCurve, FactorAtKeyKnobPositions)
{
    struct Case
    {
        double knob;
        double factor;
    };
    const Case cases[] = { { 0.0, 0.136 }, { 0.92, 6.0 }, { 0.96, 12.0 }, { 0.99, 48.0 }, { 1.0, 60000.0 } };

    for (const auto& c : cases)
        EXPECT_NEAR (lengthFactorForKnob (c.knob), c.factor, c.factor * 1e-9) << "knob " << c.knob;

    EXPECT_NEAR (lengthFactorForKnob (0.4847), 1.0, 1e-3);
    EXPECT_DOUBLE_EQ (lengthFactorForKnob (-1.0), lengthFactorForKnob (0.0));
    EXPECT_DOUBLE_EQ (lengthFactorForKnob (2.0), lengthFactorForKnob (1.0));
}

TEST (LengthCurve, InverseRoundTripsBelowTheOffThreshold)
{
    for (int i = 0; i <= 9994; i += 7)
    {
        const auto knob = (double) i / 10000.0;
        EXPECT_NEAR (knobForLengthFactor (lengthFactorForKnob (knob)), knob, 2e-6) << "knob " << knob;
    }

    EXPECT_EQ (knobForLengthFactor (0.0), 0.0f);
    EXPECT_EQ (knobForLengthFactor (-3.0), 0.0f);
    EXPECT_EQ (knobForLengthFactor (1.0e9), 0.9994f); // never reaches the threshold that switches the envelope off
}

TEST (LengthCurve, EnvelopeOfShortestSettingOnHalfSecondKick)
{
    // LENGTH 0 on 22 050 samples at 44.1 kHz: hold 793.8 samples (18 ms), then a fade of
    // (22 050 - 793.8) x 0.136 = 2 890.85 samples.
    const auto factor = lengthFactorForKnob (0.0);
    const auto gainAt = [factor] (double position) { return lengthEnvelopeGain (position, 22050, 44100.0, 0.0f, factor); };

    EXPECT_EQ (gainAt (0.0), 1.0f);
    EXPECT_EQ (gainAt (793.8), 1.0f);
    EXPECT_LT (gainAt (800.0), 1.0f);
    EXPECT_NEAR (gainAt (793.8 + 2890.8 * 0.5), 0.0594f, 1e-3f); // -24.5 dB halfway
    EXPECT_GT (gainAt (3684.0), 0.0f);
    EXPECT_NEAR (gainAt (3684.6), 0.0f, 1e-9f); // the fade is 2 890.85 samples exactly
    EXPECT_EQ (gainAt (3684.66), 0.0f);
    EXPECT_EQ (gainAt (10000.0), 0.0f);
}

TEST (LengthCurve, EnvelopeEdgeCases)
{
    const auto zero = lengthFactorForKnob (0.0);

    // Off from 0.9995 up.
    for (const auto knob : { 1.0f, 0.9995f, 0.9997f })
        EXPECT_EQ (lengthEnvelopeGain (5000.0, 22050, 44100.0, knob, lengthFactorForKnob (knob)), 1.0f);

    // A 1 000-sample kick holds for a quarter of its length, not 18 ms.
    EXPECT_EQ (lengthEnvelopeGain (250.0, 1000, 44100.0, 0.0f, zero), 1.0f);
    EXPECT_LT (lengthEnvelopeGain (251.0, 1000, 44100.0, 0.0f, zero), 1.0f);

    // A 300-sample kick fades over the 5 ms minimum: 220.5 samples after a 75-sample hold.
    EXPECT_GT (lengthEnvelopeGain (75.0 + 220.0, 300, 44100.0, 0.0f, zero), 0.0f);
    EXPECT_EQ (lengthEnvelopeGain (75.0 + 220.5, 300, 44100.0, 0.0f, zero), 0.0f);

    // Factor 1 (knob ~0.4847): the fade ends at the kick's last sample.
    const auto knobForOne = knobForLengthFactor (1.0);
    EXPECT_GT (lengthEnvelopeGain (22049.0, 22050, 44100.0, knobForOne, 1.0), 0.0f);
    EXPECT_EQ (lengthEnvelopeGain (22050.0, 22050, 44100.0, knobForOne, 1.0), 0.0f);
}
