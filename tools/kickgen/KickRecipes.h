#pragma once

#include <array>

/** The factory kick library: one row per file that tools/kickgen writes. The pitch test reads
    the same table to check that every kick measures at its intended note. */
namespace kickgen
{

enum class KickFormat
{
    wav,
    aiff,
    flac,
    ogg
};

struct KickRecipe
{
    const char* fileName;
    KickFormat format;
    double sampleRate;
    int channels;
    int bitsPerSample; // ignored by Ogg Vorbis, which has no fixed sample size
    int midiNote;      // the note the body settles on
    int lengthMs;

    // The voice
    double sweepStartHz; // where the body's pitch drop starts
    double sweepMs;      // time constant of the drop
    double holdMs;       // full level before the body decays
    double decayMs;      // time constant of the body's decay
    double clickLevel;   // transient level, relative to the body
    double clickMs;      // transient decay time constant
    double clickHz;      // pitch of the transient's knock
    double drive;        // tanh saturation; 1 is nearly clean
    int seed;            // transient noise
};

// Notes: F1 29, F#1 30, G1 31, G#1 32, A1 33, A#1 34, B1 35, C2 36.
inline constexpr std::array<KickRecipe, 26> factoryKicks { {
    //  file name                      format              rate   ch bits note  ms   sweep  sMs  hold decay click cMs  cHz   drive seed
    { "QFX_Kick_Deep_03.wav", KickFormat::wav, 44100.0, 1, 24, 33, 600, 190.0, 22.0, 40.0, 170.0, 0.25, 4.0, 1600.0, 1.8, 3 },
    { "QFX_Kick_Punchy_01.wav", KickFormat::wav, 44100.0, 2, 16, 36, 350, 260.0, 14.0, 25.0, 80.0, 0.45, 3.0, 2400.0, 2.6, 1 },
    { "QFX_Kick_Warm_11.aif", KickFormat::aiff, 48000.0, 1, 24, 31, 700, 170.0, 28.0, 50.0, 200.0, 0.15, 5.0, 1100.0, 1.5, 11 },
    { "QFX_Kick_Dusty_Tape_07.ogg", KickFormat::ogg, 44100.0, 2, 16, 34, 450, 210.0, 18.0, 30.0, 120.0, 0.30, 6.0, 1300.0, 3.0, 7 },
    { "QFX_Kick_Sub_Heavy_02.wav", KickFormat::wav, 48000.0, 2, 24, 29, 1000, 160.0, 35.0, 70.0, 300.0, 0.12, 4.0, 900.0, 1.4, 2 },
    { "Rumble - Kick 1.wav", KickFormat::wav, 44100.0, 1, 16, 32, 500, 200.0, 20.0, 35.0, 140.0, 0.30, 3.5, 1800.0, 2.2, 21 },
    { "Rumble - Kick 2.aif", KickFormat::aiff, 44100.0, 2, 16, 30, 800, 180.0, 26.0, 55.0, 230.0, 0.20, 4.5, 1400.0, 2.0, 22 },
    { "Rumble - Kick 10.flac", KickFormat::flac, 48000.0, 1, 24, 35, 400, 240.0, 16.0, 30.0, 100.0, 0.35, 3.0, 2000.0, 2.4, 23 },
    { "BD01_Deep Sub.wav", KickFormat::wav, 44100.0, 1, 24, 29, 900, 150.0, 32.0, 60.0, 280.0, 0.10, 5.0, 1000.0, 1.3, 31 },
    { "BD02_Tight Knock.aif", KickFormat::aiff, 48000.0, 2, 16, 36, 250, 280.0, 12.0, 20.0, 60.0, 0.50, 2.5, 2800.0, 2.8, 32 },
    { "BD12_Round Body.flac", KickFormat::flac, 44100.0, 2, 16, 33, 550, 200.0, 24.0, 45.0, 160.0, 0.22, 4.0, 1500.0, 1.9, 33 },
    { "BDX9_Boom Tail.ogg", KickFormat::ogg, 48000.0, 1, 16, 31, 1000, 175.0, 30.0, 80.0, 320.0, 0.18, 5.0, 1200.0, 1.6, 34 },
    { "Kick 5.wav", KickFormat::wav, 48000.0, 1, 16, 35, 300, 250.0, 14.0, 25.0, 75.0, 0.40, 3.0, 2200.0, 2.5, 41 },
    { "Kick 10.wav", KickFormat::wav, 44100.0, 2, 24, 32, 650, 195.0, 22.0, 45.0, 190.0, 0.28, 4.0, 1700.0, 2.1, 42 },
    { "Sub_12.flac", KickFormat::flac, 48000.0, 2, 24, 30, 850, 165.0, 30.0, 65.0, 260.0, 0.14, 5.0, 1000.0, 1.5, 43 },
    { "kick_one_shot.wav", KickFormat::wav, 44100.0, 1, 16, 34, 400, 220.0, 18.0, 30.0, 110.0, 0.32, 3.5, 1900.0, 2.3, 44 },
    { "kick_oneshot_09.aif", KickFormat::aiff, 44100.0, 1, 24, 36, 300, 270.0, 13.0, 22.0, 70.0, 0.42, 2.8, 2500.0, 2.7, 45 },
    { "909.wav", KickFormat::wav, 48000.0, 2, 16, 33, 350, 230.0, 15.0, 25.0, 95.0, 0.38, 3.2, 2100.0, 2.4, 46 },
    { "A1.wav", KickFormat::wav, 44100.0, 1, 24, 33, 500, 205.0, 20.0, 40.0, 150.0, 0.26, 4.0, 1600.0, 2.0, 47 },
    { "Deep House Kick 4.flac", KickFormat::flac, 44100.0, 1, 24, 31, 750, 180.0, 26.0, 55.0, 220.0, 0.18, 4.5, 1300.0, 1.7, 51 },
    { "Jackin-Kick-Fat-2.wav", KickFormat::wav, 48000.0, 2, 24, 34, 450, 225.0, 17.0, 35.0, 125.0, 0.34, 3.5, 1900.0, 3.2, 52 },
    { "Club Kick.ogg", KickFormat::ogg, 44100.0, 1, 16, 29, 600, 160.0, 28.0, 50.0, 190.0, 0.20, 4.0, 1200.0, 1.8, 53 },
    { "Tech_Kick_Short_5.wav", KickFormat::wav, 44100.0, 2, 16, 35, 260, 260.0, 12.0, 20.0, 65.0, 0.45, 2.5, 2600.0, 2.6, 54 },
    { "Soulful - Kick Long.aif", KickFormat::aiff, 48000.0, 2, 24, 32, 1000, 185.0, 30.0, 75.0, 310.0, 0.16, 5.0, 1100.0, 1.6, 55 },
    { "Disco_Kick_Round_04.flac", KickFormat::flac, 48000.0, 1, 16, 30, 500, 190.0, 22.0, 40.0, 150.0, 0.24, 4.0, 1500.0, 2.0, 56 },
    { "Minimal Kick 3.wav", KickFormat::wav, 48000.0, 1, 24, 36, 380, 255.0, 15.0, 28.0, 90.0, 0.36, 3.0, 2300.0, 2.2, 57 },
} };

} // namespace kickgen
