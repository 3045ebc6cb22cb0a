#include "ui/ProductLinks.h"

// The build defines these for this file only; the fallbacks keep a stray build compiling.
#ifndef DUVO_UPDATE_URL
 #define DUVO_UPDATE_URL ""
#endif
#ifndef DUVO_SUPPORT_EMAIL
 #define DUVO_SUPPORT_EMAIL ""
#endif
#ifndef DUVO_MANUAL_URL
 #define DUVO_MANUAL_URL ""
#endif
#ifndef DUVO_WEBSITE_URL
 #define DUVO_WEBSITE_URL ""
#endif

namespace qfx::links
{
juce::String updateAnnouncementAddress() { return DUVO_UPDATE_URL; }
juce::String supportEmail() { return DUVO_SUPPORT_EMAIL; }
juce::String websiteAddress() { return DUVO_WEBSITE_URL; }
juce::String manualAddress() { return DUVO_MANUAL_URL; }
} // namespace qfx::links
