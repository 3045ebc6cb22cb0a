// A small JACK client for the real-host test: it connects to a running LV2 host's ports, listens
// for a while with no note, then plays notes into the host's MIDI input and reports the peak of
// the host's audio output before and after.
//
//   jack_note_probe HOST_CLIENT_NAME
//
// Exit code: 0 silent before the note and sounding after it, 1 not, 2 no server or no ports.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace
{
constexpr double quietSeconds = 0.5;     // listened to before the first note
constexpr double soundingSeconds = 2.0;  // listened to from the first note on
constexpr double noteEverySeconds = 0.5; // the note repeats, as a beat would
// A linear peak, where 1.0 is full scale, so about -26 dBFS. The peak after the note must exceed
// it.
constexpr float soundingPeak = 0.05f;
constexpr auto waitForPorts = std::chrono::seconds (30);

// main registers these ports before it activates the client, so process can use them without a
// null check.
jack_port_t* midiOut = nullptr;
jack_port_t* audioIn[2] = {};

// Set by main once the connections stand. Until then process sends nothing, measures nothing and
// counts no frames.
std::atomic<bool> armed { false };
std::atomic<float> peakBefore { 0.0f }, peakAfter { 0.0f };
std::atomic<bool> done { false };
// Frames processed since armed was seen. It advances by whole blocks and places both the notes and
// the change from the quiet to the sounding part.
jack_nframes_t framesArmed = 0; // audio thread only
// main overwrites this with the server's rate before activation, so process doesn't see it change.
jack_nframes_t sampleRate = 48000;

int process (jack_nframes_t numFrames, void*)
{
    auto* midi = jack_port_get_buffer (midiOut, numFrames);
    // An output MIDI buffer has to be cleared in each cycle before events are written. It comes
    // before the armed check so that idle cycles send an empty buffer too.
    jack_midi_clear_buffer (midi);

    if (! armed.load())
        return 0;

    const auto quietFrames = (jack_nframes_t) (quietSeconds * sampleRate);
    const auto noteFrames = (jack_nframes_t) (noteEverySeconds * sampleRate);
    // At 48000 Hz the quiet part ends at frame 24000 and listening at 120000.
    const auto endFrames = quietFrames + (jack_nframes_t) (soundingSeconds * sampleRate);

    for (jack_nframes_t i = 0; i < numFrames; ++i)
    {
        const auto frame = framesArmed + i;

        // Notes fall on exact frames, whatever the block size: at 48000 Hz on 24000, 48000, 72000
        // and 96000. Frame 120000 is excluded by the end check.
        if (frame >= quietFrames && frame < endFrames && (frame - quietFrames) % noteFrames == 0)
        {
            // Note-on, channel 1, key 36, full velocity. No note-off is sent.
            const unsigned char noteOn[] = { 0x90, 36, 127 };
            // The event time is an offset into this block, hence i and not frame. JACK wants
            // events in time order, which the rising loop gives.
            jack_midi_event_write (midi, i, noteOn, sizeof (noteOn));
        }
    }

    float peak = 0.0f;

    for (auto* port : audioIn)
    {
        const auto* samples = static_cast<const float*> (jack_port_get_buffer (port, numFrames));

        for (jack_nframes_t i = 0; i < numFrames; ++i)
            peak = std::max (peak, std::abs (samples[i]));
    }

    // A block counts as a whole, by its first frame. With 1024-frame blocks at 48000 Hz, the one
    // starting at 23552 still goes to peakBefore and the one at 24576 to peakAfter.
    auto& target = framesArmed < quietFrames ? peakBefore : peakAfter;
    // Only this thread writes the peaks, so a separate load and store loses no update.
    target.store (std::max (target.load(), peak));

    framesArmed += numFrames;

    if (framesArmed >= endFrames)
        done.store (true);

    return 0;
}

/** The first port of `client` of this type and direction, or an empty string. */
std::string findPort (jack_client_t* jack, const std::string& client, const char* type, unsigned long flags, int index)
{
    // JACK reads the pattern as a regular expression. The anchor and the colon keep out clients
    // whose names only contain this one.
    const auto pattern = "^" + client + ":";
    const char** ports = jack_get_ports (jack, pattern.c_str(), type, flags);

    if (ports == nullptr)
        return {};

    std::string name;

    for (int i = 0; ports[i] != nullptr; ++i)
        if (i == index)
            name = ports[i];

    // name holds its own copy by now, so the array and its strings can go.
    jack_free (ports);
    return name;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: jack_note_probe HOST_CLIENT_NAME\n");
        return 2;
    }

    const std::string host = argv[1];
    // One deadline covers both waits, for the server and for the host's ports, so together they
    // take about 30 seconds at most.
    const auto deadline = std::chrono::steady_clock::now() + waitForPorts;
    jack_client_t* jack = nullptr;

    while (jack == nullptr && std::chrono::steady_clock::now() < deadline)
    {
        jack_status_t status;
        // JackNoStartServer makes the call fail when no server runs, rather than start one, so the
        // loop tries again.
        jack = jack_client_open ("duvo-probe", JackNoStartServer, &status);

        if (jack == nullptr)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    if (jack == nullptr)
    {
        std::fprintf (stderr, "jack_note_probe: no JACK server\n");
        return 2;
    }

    sampleRate = jack_get_sample_rate (jack);
    midiOut = jack_port_register (jack, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    audioIn[0] = jack_port_register (jack, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    audioIn[1] = jack_port_register (jack, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (jack, process, nullptr);

    // The null checks come first, so the client isn't activated, and process doesn't run, unless
    // all three ports exist.
    if (midiOut == nullptr || audioIn[0] == nullptr || audioIn[1] == nullptr || jack_activate (jack) != 0)
    {
        std::fprintf (stderr, "jack_note_probe: cannot set up its ports\n");
        jack_client_close (jack);
        return 2;
    }

    // The host loads the plug-in before it makes its ports; wait for all three.
    std::string hostMidiIn, hostLeft, hostRight;

    while (std::chrono::steady_clock::now() < deadline)
    {
        hostMidiIn = findPort (jack, host, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        hostLeft = findPort (jack, host, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        hostRight = findPort (jack, host, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 1);

        if (! hostMidiIn.empty() && ! hostLeft.empty() && ! hostRight.empty())
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    // Names still empty after the deadline end the test here, before a connection is tried.
    // jack_connect takes the source first: the probe's MIDI output feeds the host, and the host's
    // outputs feed the probe.
    if (hostMidiIn.empty() || hostLeft.empty() || hostRight.empty()
        || jack_connect (jack, jack_port_name (midiOut), hostMidiIn.c_str()) != 0
        || jack_connect (jack, hostLeft.c_str(), jack_port_name (audioIn[0])) != 0
        || jack_connect (jack, hostRight.c_str(), jack_port_name (audioIn[1])) != 0)
    {
        std::fprintf (stderr, "jack_note_probe: no MIDI input and two audio outputs of '%s' to connect to\n", host.c_str());
        jack_client_close (jack);
        return 2;
    }

    std::printf ("connected to %s, %s and %s\n", hostMidiIn.c_str(), hostLeft.c_str(), hostRight.c_str());
    // Armed only after connecting, so the quiet part measures the host's output and not
    // unconnected inputs.
    armed.store (true);

    // 12.5 seconds for 2.5 seconds of audio. The limit matters when the server stops calling
    // process, as done would then stay false.
    const auto listenUntil = std::chrono::steady_clock::now()
                             + std::chrono::duration<double> (quietSeconds + soundingSeconds + 10.0);

    while (! done.load() && std::chrono::steady_clock::now() < listenUntil)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

    // Closing first ends the callbacks, so the peaks read below are final.
    jack_client_close (jack);

    const auto before = peakBefore.load();
    const auto after = peakAfter.load();
    std::printf ("peak before the note %.6f, after it %.6f\n", (double) before, (double) after);

    if (! done.load())
    {
        std::fprintf (stderr, "jack_note_probe: the server stopped running the probe\n");
        return 1;
    }

    // Silence means exactly zero: even a tiny residue before the note fails the test.
    return before == 0.0f && after > soundingPeak ? 0 : 1;
}
