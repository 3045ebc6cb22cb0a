/*
 * Loads libjack at run time, joins a server that is already running as a short-lived client, and
 * returns the client part of the first physical playback port's name, or nothing when a step
 * fails.
 */
#include "standalone/JackServer.h"

#include "platform/Process.h"

#include <jack/jack.h>

namespace
{
void ignoreJackMessage (const char*) {}

// Function is a plain function type taken by decltype from the JACK header, so the header supplies
// signatures without a link-time reference to libjack.
template <typename Function>
Function* jackFunction (void* library, const char* name)
{
    return reinterpret_cast<Function*> (sharedLibrarySymbol (library, name));
}
} // namespace

std::optional<std::string> runningJackPlaybackClient()
{
    // Never closed: the silenced messages are libjack's state, which JUCE's later use shares.
    static void* const library = openSharedLibrary ("libjack.so.0", "libjack.so");

    if (library == nullptr)
        return std::nullopt;

    auto* const setErrorFunction = jackFunction<decltype (jack_set_error_function)> (library, "jack_set_error_function");
    auto* const setInfoFunction = jackFunction<decltype (jack_set_info_function)> (library, "jack_set_info_function");
    auto* const openClient = jackFunction<decltype (jack_client_open)> (library, "jack_client_open");
    auto* const closeClient = jackFunction<decltype (jack_client_close)> (library, "jack_client_close");
    auto* const getPorts = jackFunction<decltype (jack_get_ports)> (library, "jack_get_ports");
    auto* const freeMemory = jackFunction<decltype (jack_free)> (library, "jack_free");

    if (setErrorFunction == nullptr || setInfoFunction == nullptr || openClient == nullptr
        || closeClient == nullptr || getPorts == nullptr || freeMemory == nullptr)
        return std::nullopt;

    // Set before the open, since a failed connection would otherwise print libjack's messages.
    setErrorFunction (ignoreJackMessage);
    setInfoFunction (ignoreJackMessage);

    // JackNoStartServer keeps this query from launching a server itself.
    jack_status_t status {};
    auto* const client = openClient ("DUVO", JackNoStartServer, &status);

    if (client == nullptr)
        return std::nullopt;

    std::optional<std::string> owner;

    // Direction is seen from the port: a physical input port receives sound, so it is a playback
    // port.
    if (const char** ports = getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput))
    {
        if (ports[0] != nullptr)
        {
            // A port's full name is "client:port".
            const std::string first (ports[0]);
            // "system:playback_1" gives "system"; without a colon, find returns npos and the whole
            // name is kept.
            owner = first.substr (0, first.find (':'));
        }

        freeMemory (ports);
    }

    closeClient (client);
    return owner;
}
