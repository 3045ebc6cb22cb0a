/*
 * Plays short synthetic kicks through a single voice and checks the rendered samples against
 * values worked out by hand. A test attaches a kick, prepares the output rate, triggers and then
 * renders; the voice carries its position and fade from one render call to the next, so
 * consecutive calls continue the same kick. The voice gets a raw pointer, so each kick is declared
 * before its voice and outlives it. Constant kicks of 1.0 make the output equal to the gain, which
 * exposes fades and the LENGTH envelope directly.
 */
#include "engine/KickVoice.h"
#include "engine/LengthCurve.h"
#include "support/TestKicks.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioBuffer<float> renderVoice (KickVoice& voice, int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> out (numChannels, numSamples);
    // A new AudioBuffer has undefined contents, so without this the checks for exact silence could
    // read garbage.
    out.clear();
    voice.render (out, 0, numSamples);
    return out;
}
} // namespace

TEST (KickVoice, TriggerOnIdleVoiceStartsAtOnceScaledByVelocity)
{
    auto kick = testkicks::make (1, 100, 44100.0, [] (int, int i) { return 0.5f + 0.001f * (float) i; });
    KickVoice voice;
    voice.attach (kick.get());
    voice.prepare (44100.0);
    EXPECT_TRUE (voice.isIdle());

    voice.trigger (64.0f / 127.0f);
    auto out = renderVoice (voice, 10);

    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.5f * 64.0f / 127.0f); // no fade-in
    EXPECT_FLOAT_EQ (out.getSample (0, 9), (0.5f + 0.009f) * 64.0f / 127.0f);
}

TEST (KickVoice, RetriggerFadesOutThenRestartsWithTheNewVelocity)
{
    constexpr double rate = 44100.0;
    constexpr int fadeSamples = 133; // 3 ms at 44.1 kHz is 132.3 samples: the fade ends in the 133rd
    auto kick = testkicks::constant (1.0f, 44100, rate);
    KickVoice voice;
    voice.attach (kick.get());
    voice.prepare (rate);

    voice.trigger (1.0f);
    renderVoice (voice, 44); // 1 ms later ...
    voice.trigger (0.5f);    // ... the second trigger

    // 276 samples: 133 of fade-out, 133 of fade-in and 10 at steady gain.
    auto out = renderVoice (voice, 2 * fadeSamples + 10, 1);
    const auto step = 1.0f / 132.3f;

    EXPECT_NEAR (out.getSample (0, 0), 1.0f - step, 1e-5f); // fading from the second trigger
    // Sample 66 has taken 67 steps, since the first step already applies to sample 0: 1 - 67 /
    // 132.3 = 0.494.
    EXPECT_NEAR (out.getSample (0, 66), 1.0f - 67 * step, 1e-4f);
    EXPECT_EQ (out.getSample (0, fadeSamples - 1), 0.0f);             // silent where the kick restarts
    EXPECT_NEAR (out.getSample (0, fadeSamples), 0.5f * step, 1e-5f); // restarted, fading in
    EXPECT_NEAR (out.getSample (0, 2 * fadeSamples), 0.5f, 1e-6f);    // full gain 3 ms later, new velocity
    EXPECT_EQ (voice.getFadeState(), KickVoice::FadeState::Steady);
    // The restart falls in sample 132, so about 144 samples of the new kick have been consumed;
    // the tolerance of 1 covers that against 143.
    EXPECT_NEAR (voice.getPosition(), (double) (fadeSamples + 10), 1.0);
}

TEST (KickVoice, ChannelsMonoToBothStereoKept)
{
    auto mono = testkicks::make (1, 64, 44100.0, [] (int, int i) { return (float) i / 64.0f; });
    auto stereo = testkicks::make (2, 64, 44100.0, [] (int c, int i) { return c == 0 ? 0.25f : -0.5f * (float) i / 64.0f; });

    for (auto* kick : { mono.get(), stereo.get() })
    {
        KickVoice voice;
        voice.attach (kick);
        voice.prepare (44100.0);
        voice.trigger (1.0f);
        const auto out = renderVoice (voice, 64);
        const auto rightChannel = kick->buffer.getNumChannels() > 1 ? 1 : 0;

        for (int i = 0; i < 64; ++i)
        {
            // Exact equality holds because equal rates read whole samples and velocity 1 leaves
            // them unscaled.
            EXPECT_EQ (out.getSample (0, i), kick->buffer.getSample (0, i));
            EXPECT_EQ (out.getSample (1, i), kick->buffer.getSample (rightChannel, i));
        }
    }
}

TEST (KickVoice, ResamplesToTheOutputRateKeepingDuration)
{
    // 24 000 samples at 48 kHz last half a second: 22 050 samples at 44.1 kHz.
    auto kick = testkicks::constant (1.0f, 24000, 48000.0);
    KickVoice voice;
    voice.attach (kick.get());
    voice.prepare (44100.0);
    voice.trigger (1.0f);

    const auto out = renderVoice (voice, 30000, 1);
    int lastNonZero = -1;
    // The kick is constant, so the last non-zero output marks where playback ended. The read step
    // is 48000 / 44100 = 1.0884, and 22050 steps reach position 24000.
    for (int i = 0; i < out.getNumSamples(); ++i)
        if (out.getSample (0, i) != 0.0f)
            lastNonZero = i;

    EXPECT_NEAR (lastNonZero + 1, 22050, 1);
    EXPECT_TRUE (voice.isIdle());
}

TEST (KickVoice, InterpolatesLinearlyBetweenKickSamples)
{
    // A ramp played at half speed lands halfway between its samples.
    auto kick = testkicks::make (1, 16, 22050.0, [] (int, int i) { return (float) i * 0.0625f; });
    KickVoice voice;
    voice.attach (kick.get());
    voice.prepare (44100.0);
    voice.trigger (1.0f);
    const auto out = renderVoice (voice, 8, 1);

    // Output sample 3 reads position 1.5, giving 1.5 x 0.0625 = 0.09375.
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (out.getSample (0, i), (float) i * 0.5f * 0.0625f);
}

TEST (KickVoice, StopSilencesAtOnceAndNextTriggerStartsWithoutFade)
{
    auto kick = testkicks::constant (1.0f, 10000);
    KickVoice voice;
    voice.attach (kick.get());
    voice.prepare (44100.0);
    voice.trigger (1.0f);
    renderVoice (voice, 100);
    voice.trigger (1.0f);
    // 133 samples finish the fade-out, leaving the voice 67 samples into the fade-in.
    renderVoice (voice, 200); // now fading in
    ASSERT_EQ (voice.getFadeState(), KickVoice::FadeState::FadingIn);

    voice.stop();
    EXPECT_TRUE (voice.isIdle());
    EXPECT_EQ (renderVoice (voice, 100).getMagnitude (0, 100), 0.0f);

    voice.trigger (1.0f);
    // A fade gain left over from the interrupted fade-in, about 0.51, would show here.
    EXPECT_EQ (renderVoice (voice, 1).getSample (0, 0), 1.0f);
}

TEST (KickVoice, WritesNothingAfterTheLastKickSample)
{
    auto kick = testkicks::constant (1.0f, 10);
    KickVoice voice;
    voice.attach (kick.get());
    voice.prepare (44100.0);
    voice.trigger (1.0f);
    const auto out = renderVoice (voice, 32);

    EXPECT_EQ (out.getMagnitude (0, 10), 1.0f);
    EXPECT_EQ (out.getMagnitude (10, 22), 0.0f);
    EXPECT_TRUE (voice.isIdle());
}

TEST (KickVoice, LengthEnvelopeShortensTheKick)
{
    // LENGTH 0 on 22 050 samples: silent from about 84 ms (the 2 ms smoother trails the curve).
    auto kick = testkicks::constant (1.0f, 22050);
    KickVoice voice;
    voice.attach (kick.get());
    voice.prepare (44100.0);
    voice.setLength (0.0f);
    voice.trigger (1.0f);
    const auto out = renderVoice (voice, 22050, 1);

    // The hold lasts 18 ms, or 793.8 samples, so sample 700 is untouched. Sample 2000 is (2000 -
    // 793.8) / 2890.85 = 42 % into the fade.
    EXPECT_EQ (out.getSample (0, 700), 1.0f);
    EXPECT_GT (out.getSample (0, 2000), 0.0f);
    EXPECT_LT (out.getSample (0, 2000), 0.5f);
    // The curve reaches zero at sample 3684.65; starting at 4200 gives the smoother nearly six
    // time constants of 88.2 samples to die away.
    EXPECT_LT (out.getMagnitude (0, 4200, 1000), 1e-6f);
    EXPECT_EQ (voice.getLengthFactor(), lengthFactorForKnob (0.0));
}
