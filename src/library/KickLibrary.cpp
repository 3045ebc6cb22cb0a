#include "library/KickLibrary.h"

#include "platform/FileNames.h"
#include "platform/RegularFile.h"
#include "platform/SystemFolders.h"

#include <algorithm>

namespace
{
const char* const factoryFolderName = "DUVO Presets";
constexpr int maxPathsWalked = 8; // the module file and its first seven ancestors

bool isPluginBundle (const juce::File& f)
{
    if (! f.isDirectory())
        return false;

    const auto name = f.getFileName().toLowerCase();

    for (const auto* suffix : { ".vst3", ".component", ".vst", ".lv2" })
        if (name.endsWith (suffix))
            return true;

    return false;
}

/** The plug-in bundle that holds the module, or an empty File for a bare executable. */
juce::File enclosingBundle (const juce::File& moduleFile)
{
    auto path = moduleFile;

    for (int i = 0; i < maxPathsWalked; ++i)
    {
        if (path.getFullPathName().isEmpty() || ! path.exists())
            break;

        if (isPluginBundle (path))
            return path;

        path = path.getParentDirectory();
    }

    return {};
}

juce::File productDataFolder (const juce::File& base)
{
    return base.getChildFile ("Quillfen").getChildFile ("DUVO");
}

bool isAsciiLetter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAllDigits (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}
} // namespace

//==============================================================================
juce::File factoryKicksFolder()
{
    // On Linux JUCE finds this through dladdr on one of its own (hidden) functions, so inside a
    // plug-in it is the plug-in's .so, not the host's executable.
    return factoryKicksFolder (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

juce::File factoryKicksFolder (const juce::File& moduleFile)
{
    return factoryKicksFolder (moduleFile, machineWideDataFolder());
}

juce::File factoryKicksFolder (const juce::File& moduleFile, const juce::File& machineWideDataFolder)
{
    const auto bundle = enclosingBundle (moduleFile);
    const auto candidate = (bundle != juce::File() ? bundle : moduleFile).getParentDirectory().getChildFile (factoryFolderName);

    if (candidate.isDirectory())
        return candidate;

    // LV2 hosts read every folder on their search path as a bundle, so a folder beside DUVO.lv2
    // would be reported as a broken plug-in: the LV2 build carries its kicks inside the bundle.
    if (bundle.getFileName().endsWithIgnoreCase (".lv2"))
    {
        const auto inside = bundle.getChildFile (factoryFolderName);

        if (inside.isDirectory())
            return inside;
    }

    if (machineWideDataFolder.getFullPathName().isNotEmpty())
    {
        const auto machineWide = productDataFolder (machineWideDataFolder).getChildFile ("Presets");

        if (machineWide.isDirectory())
            return machineWide;
    }

    return candidate;
}

juce::File userKicksFolder()
{
    // An unknown base (empty) still gives the three names, appended to nothing.
    return productDataFolder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory))
        .getChildFile ("User Kicks");
}

juce::StringArray kickFileExtensions()
{
    return { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg" };
}

juce::Array<juce::File> scanKickFolder (const juce::File& folder)
{
    juce::Array<juce::File> kicks;

    if (! folder.isDirectory())
        return kicks;

    const auto extensions = kickFileExtensions();

    for (const auto& name : rawChildNames (folder))
    {
        // A name that is not UTF-8 cannot be held by a juce::File safely (giveUserKicksReadableNames
        // renames such kicks in the user folder).
        if (! isStrictUtf8 (name))
            continue;

        const auto file = folder.getChildFile (juce::String::fromUTF8 (name.data(), (int) name.size()));

        // Only regular files: a FIFO, a device or a socket named like a kick is no kick, and
        // choosing one must not be possible.
        if (extensions.contains (file.getFileExtension().toLowerCase(), false) && isRegularFile (file))
            kicks.add (file);
    }

    struct ByNaturalName
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural (b.getFileName(), false);
        }
    };

    ByNaturalName comparator;
    kicks.sort (comparator);
    return kicks;
}

bool isUserKick (const juce::File& file)
{
    return file.isAChildOf (userKicksFolder());
}

juce::String kickDisplayName (const juce::File& file)
{
    if (isUserKick (file))
    {
        auto name = file.getFileName();
        const auto dot = name.lastIndexOfChar ('.');

        // A name that starts with its only dot (".wav") has no extension to cut.
        if (dot > 0)
            name = name.substring (0, dot);

        return name.toUpperCase();
    }

    return cleanFactoryKickName (file.getFileName());
}

juce::String cleanFactoryKickName (const juce::String& fileName)
{
    const auto dot = fileName.lastIndexOfChar ('.');
    const auto base = (dot >= 0 ? fileName.substring (0, dot) : fileName).trim();

    if (base.isEmpty())
        return fileName;

    // "Maker - rest": the part before the first " - " becomes the prefix.
    juce::String prefix;
    auto rest = base;
    const auto separator = base.indexOf (" - ");

    if (separator >= 1)
    {
        prefix = base.substring (0, separator).trim();
        rest = base.substring (separator + 3).trim();

        if (rest.isEmpty())
        {
            prefix = {};
            rest = base;
        }
    }

    juce::StringArray tokens;
    tokens.addTokens (rest, "_- \t", {});

    for (int i = tokens.size(); --i >= 0;)
        if (tokens[i].trim().isEmpty())
            tokens.remove (i);

    if (tokens.isEmpty())
        return base.toUpperCase();

    if (tokens[0].equalsIgnoreCase ("QFX"))
    {
        tokens.remove (0);

        if (tokens.isEmpty())
            return base.toUpperCase();
    }

    juce::String number;

    if (tokens.size() >= 2 && isAllDigits (tokens[tokens.size() - 1]))
    {
        number = tokens[tokens.size() - 1];
        tokens.remove (tokens.size() - 1);
    }

    auto shownPrefix = prefix.toUpperCase();

    if (shownPrefix.isEmpty())
    {
        // A code such as BD01 (letters, then digits) stands in for the prefix.
        const auto& first = tokens.getReference (0);
        int letters = 0;

        while (letters < first.length() && isAsciiLetter (first[letters]))
            ++letters;

        if (letters > 0 && isAllDigits (first.substring (letters)))
        {
            shownPrefix = first.toUpperCase();
            tokens.remove (0);
        }
    }

    auto words = tokens.joinIntoString (" ").toUpperCase().trim();

    const auto onlyKickWords = std::all_of (tokens.begin(), tokens.end(), [] (const juce::String& t) {
        return t.equalsIgnoreCase ("kick") || t.equalsIgnoreCase ("one")
               || t.equalsIgnoreCase ("shot") || t.equalsIgnoreCase ("oneshot");
    });

    if (onlyKickWords && words.contains ("KICK"))
        words = "KICK";

    if (words.isEmpty())
        words = "KICK";

    juce::String suffix;

    if (number.length() == 1)
        suffix = " 0" + number;
    else if (number.isNotEmpty())
        suffix = " " + number;

    return shownPrefix.isNotEmpty() ? shownPrefix + " - " + words + suffix
                                    : words + suffix;
}

KickEntry makeKickEntry (const juce::File& file)
{
    return { file, kickDisplayName (file), file.getFileName(), isUserKick (file) };
}
