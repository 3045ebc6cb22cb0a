#pragma once

#include <optional>
#include <string>

/** The JACK client that plays on the sound card (the owner of the first physical audio playback
    port: "system" on jackd) when a JACK server, or PipeWire's, is running; nothing otherwise, or
    where libjack is not installed. Never starts a server.

    libjack is opened at run time, as JUCE opens it, and stays loaded with its messages silenced:
    JUCE looks for a server each time it lists the audio devices, and libjack would print a few
    lines of "cannot connect" at every start where none runs. */
std::optional<std::string> runningJackPlaybackClient();
