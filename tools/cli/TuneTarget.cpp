/*
 * Turns the text of a tuning note into a pitch class with an optional MIDI note, and converts
 * between MIDI notes, frequencies and names. Parsing fixes the note only when an octave is given;
 * otherwise noteFor picks one for each kick, measuring distance in semitones. All conversions
 * share A4 = 69 = 440 Hz.
 */
#include "TuneTarget.h"

#include "pitch/PitchDetection.h"

#include <cmath>

namespace
{
constexpr int highestMidiNote = 127;

int pitchClassOfLetter (juce::juce_wchar letter)
{
    switch (juce::CharacterFunctions::toUpperCase (letter))
    {
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        case 'A': return 9;
        case 'B': return 11;
        default: return -1;
    }
}
} // namespace

std::optional<TuneTarget> TuneTarget::parse (const juce::String& text)
{
    auto rest = text.trim();

    if (rest.isEmpty())
        return {};

    const auto letterClass = pitchClassOfLetter (rest[0]);

    if (letterClass < 0)
        return {};

    rest = rest.substring (1);
    int accidental = 0;

    // Only a lower-case b is a flat, so "bb" reads as B flat, while "FB" goes on to the octave
    // check and is refused.
    if (rest.startsWithChar ('#') || rest.startsWithChar (0x266f))
        accidental = 1;
    else if (rest.startsWithChar ('b') || rest.startsWithChar (0x266d))
        accidental = -1;

    if (accidental != 0)
        rest = rest.substring (1);

    TuneTarget target;
    // Adding 12 keeps the remainder from going negative: Cb gives (0 - 1 + 12) % 12 = 11, and B#
    // gives 12 % 12 = 0.
    target.pitchClass = (letterClass + accidental + 12) % 12;

    if (rest.isEmpty())
        return target;

    // The octave: an optional minus and one or two digits.
    const auto digits = rest.startsWithChar ('-') ? rest.substring (1) : rest;

    if (digits.isEmpty() || digits.length() > 2 || ! digits.containsOnly ("0123456789"))
        return {};

    const auto octave = rest.getIntValue();
    // Cb and B# cross into the next octave: Cb4 is B3, B#3 is C4.
    const auto midi = (octave + 1) * 12 + letterClass + accidental;

    if (midi < 0 || midi > highestMidiNote)
        return {};

    target.midiNote = midi;
    return target;
}

juce::String TuneTarget::accepted()
{
    return "a note with its octave, C-1 to G9 (F1, F#1, Gb1; A4 is 440 Hz), or a pitch class alone (F, F#, Gb) "
           "for the octave nearest each kick";
}

int TuneTarget::noteFor (double kickHz) const
{
    if (midiNote.has_value())
        return *midiNote;

    // Only the octaves the detector can read back, so the result can be checked; the nearest of
    // them, the lower one when two are as near.
    const auto kickNote = 69.0 + 12.0 * std::log2 (kickHz / 440.0);
    // Stays -1 if no octave of the pitch class lies in the detector's range.
    auto best = -1;

    for (auto note = pitchClass; note <= highestMidiNote; note += 12)
    {
        const auto hz = frequencyOfNote (note);

        // The strict comparison keeps the lower note on a tie, since notes are tried upwards. For
        // F and a 50 Hz kick (about 31.35), 29 beats 41.
        if (hz >= PitchRange::lowestHz && hz <= PitchRange::highestHz
            && (best < 0 || std::abs (note - kickNote) < std::abs (best - kickNote)))
            best = note;
    }

    return best;
}

double frequencyOfNote (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

double semitonesBetween (double fromHz, double toHz)
{
    return 12.0 * std::log2 (toHz / fromHz);
}

juce::String noteName (int midiNote)
{
    // In C++ the remainder of a negative number is negative or zero, hence the second wrap: -1
    // becomes 11.
    const auto wrapped = ((midiNote % 12) + 12) % 12;
    const auto octave = (int) std::floor (midiNote / 12.0) - 1;
    return juce::String (noteNames[(size_t) wrapped]) + juce::String (octave);
}
