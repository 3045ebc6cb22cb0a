// Feeds arbitrary bytes, as the body of an update announcement, to its reader. The body comes
// from the network: no content may crash the instance, and what is accepted must be safe to
// show and to open.

#include "session/UpdateService.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto announcement = parseAnnouncement (data, size);

    if (! announcement.has_value())
        return 0;

    if (announcement->version.trim().isEmpty() || announcement->version != announcement->version.trim())
        std::abort();

    for (auto p = announcement->version.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20)
            std::abort();

    if (announcement->url.isNotEmpty()
        && ! (announcement->url.startsWithIgnoreCase ("https://") || announcement->url.startsWithIgnoreCase ("http://")))
        std::abort();

    return 0;
}
