#pragma once

#include "pitch/PitchDetection.h"

#include <vector>

/** The frame measurement as detectPitch runs it: all of a kick's frames at once.

    What it promises: the same bits as the plain form, frame by frame. Each frame's FramePitch is
    the one measureFramePitch gives, and each level and mean the one detectPitchReference works
    out, whichever vector kernel the processor runs (AVX-512, AVX2 with FMA, or portable, chosen
    at run time; setPitchKernelWidth picks a narrower one). The frames' correlations are only
    estimated together, in another order of additions, with a proven bound on how far they can be
    off; a peak is decided from the estimates only where that bound leaves no doubt, and from the
    plain form's own sums elsewhere.

    How that is checked: PitchDetectionEquivalence.FastFormGivesThePlainFormsResultOnEveryKnownKick
    (tests/pitch/PitchDetectionEquivalenceTest.cpp) holds detectPitch to detectPitchReference on
    every kick the tests know, at each kernel width this processor has. */
namespace pitch
{
/** frameRms of every frame of `frameLength` samples, `hop` apart, that fits in `signal`, and
        its mean as removeMean makes it. */
void allFrameLevels (const std::vector<float>& signal, int frameLength, int hop,
                     std::vector<double>& levels, std::vector<double>& means);

/** measureFramePitch for every frame that starts at `starts` (multiples of `hop`, rising) in
        `signal`, bit for bit, with the correlations of all frames estimated together.
        `frameMeansIn` are the frames' means from allFrameLevels. */
std::vector<FramePitch> measureFrames (const std::vector<float>& signal, const std::vector<int>& starts,
                                       const std::vector<double>& frameMeansIn, int frameLength, int hop,
                                       double rate, double minHz, double maxHz);
} // namespace pitch
