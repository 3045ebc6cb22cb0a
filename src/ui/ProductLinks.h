#pragma once

#include <juce_core/juce_core.h>

/*  The product's web addresses. They are build-time settings (CMake cache values), so a vendor
    build can point them elsewhere without touching the code.
*/
namespace qfx::links
{
/** Where the update check reads the announcement of the newest version. */
juce::String updateAnnouncementAddress();

/** The support e-mail address, as shown on the help page. */
juce::String supportEmail();

/** The company's home page. */
juce::String websiteAddress();

/** The user manual, a PDF. */
juce::String manualAddress();
} // namespace qfx::links
