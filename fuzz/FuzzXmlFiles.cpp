// Feeds arbitrary bytes, as the content of a per-user XML file, to the readers of those files.
// Users edit these files, other versions write them and disks corrupt them; no content may
// crash an instance on start-up.

#include "engine/ApproximatelyEqual.h"
#include "library/Favourites.h"
#include "persistence/UiPreferences.h"
#include "session/UpdateService.h"

#include <cstdlib>

namespace
{
const juce::File& scratchFile()
{
    static const juce::TemporaryFile temporary (".xml");
    return temporary.getFile();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto& file = scratchFile();

    if (! file.replaceWithData (data, size))
        return 0;

    float scale = 0.0f;
    bool dark = false;
    loadUiPrefs (file, scale, dark);

    if (! (approximatelyEqual (scale, 0.75f) || approximatelyEqual (scale, 1.0f)))
        std::abort();

    for (const auto& id : readFavouritesFile (file).ids)
        if (id.isEmpty())
            std::abort();

    // The remembered update announcement: a page read back is only ever a web page.
    const auto update = UpdateService ({}, file).getUpdateInfo();

    if (update.updateUrl.isNotEmpty() && ! isSafeDownloadUrl (update.updateUrl))
        std::abort();

    return 0;
}
