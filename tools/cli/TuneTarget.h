#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The note given to render --tune-to: a note with its octave (F1, F#1, Gb1; MIDI 69 is A4 at
    440 Hz), or a pitch class alone (F, F#), whose octave each kick picks for itself. */
struct TuneTarget
{
    int pitchClass = 0;          // 0 = C .. 11 = B
    std::optional<int> midiNote; // set when an octave was given

    /** Parses "F1", "F#1", "Gb1", "C-1", "F", "f#"... Accidentals: # or b (or the ♯ ♭ signs).
        Nothing when the text is no note, or the note lies outside MIDI 0 .. 127 (C-1 .. G9). */
    static std::optional<TuneTarget> parse (const juce::String& text);

    /** What parse accepts, for the message that refuses anything else. */
    static juce::String accepted();

    /** The MIDI note to tune a kick of `kickHz` to: the given note, or for a pitch class the
        octave nearest the kick among those the detector measures (30 to 160 Hz; the lower one
        when two are as near). */
    int noteFor (double kickHz) const;
};

/** The frequency of a MIDI note with A4 (69) at 440 Hz. */
double frequencyOfNote (int midiNote);

/** Semitones from `fromHz` up to `toHz` (negative when down). */
double semitonesBetween (double fromHz, double toHz);

/** "F1", "F#1": the name duvo-cli shows for a MIDI note, sharps only, as analyse does. */
juce::String noteName (int midiNote);
