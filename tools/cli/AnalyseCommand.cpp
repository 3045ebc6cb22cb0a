#include "Commands.h"

#include "library/KickLibrary.h"
#include "library/SampleLoader.h"
#include "pitch/PitchDetection.h"

#include <cmath>
#include <iostream>

namespace
{
void printAnalyseUsage (std::ostream& out)
{
    out << "Usage: duvo-cli analyse [--recursive] [--json] PATH...\n"
           "\n"
           "Decodes each kick whole and measures its recorded pitch. A PATH may be a file or a\n"
           "folder; a folder's kick files are taken in the order the instrument lists them.\n"
           "\n"
           "  --recursive, -r  also go into sub-folders\n"
           "  --json           print a JSON array instead of tab-separated lines\n"
           "\n"
           "Columns: path, name, pitch, hz, note (MIDI), cents, glide, settled, approx.\n"
           "Exit code: 0 all analysed, 1 some could not be read, 2 bad usage.\n";
}

struct Analysis
{
    juce::File file;
    juce::String name;
    PitchInfo pitch;
    juce::String error; // empty when the kick was decoded
};

juce::Array<juce::File> sortedSubFolders (const juce::File& folder)
{
    auto folders = folder.findChildFiles (juce::File::findDirectories, false, "*");

    struct ByNaturalName
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural (b.getFileName(), false);
        }
    };

    ByNaturalName comparator;
    folders.sort (comparator);
    return folders;
}

void collectKicks (const juce::File& folder, bool recursive, juce::Array<juce::File>& kicks)
{
    kicks.addArray (scanKickFolder (folder));

    if (! recursive)
        return;

    // Linked folders are not entered: a link back up the tree would never end.
    for (const auto& sub : sortedSubFolders (folder))
        if (! sub.isSymbolicLink())
            collectKicks (sub, true, kicks);
}

Analysis analyse (juce::AudioFormatManager& formats, const juce::File& file)
{
    Analysis result { file, cleanFactoryKickName (file.getFileName()), {}, {} };

    if (auto sample = decodeKickFile (formats, file, &result.error))
        result.pitch = detectPitch (sample->buffer, sample->sampleRate);

    return result;
}

/** Tabs and line breaks in a name would break the columns. */
juce::String tsvField (const juce::String& text)
{
    return text.replace ("\\", "\\\\").replace ("\t", "\\t").replace ("\n", "\\n").replace ("\r", "\\r");
}

struct Fields
{
    juce::String hz, note, cents, glide, settled, approx;
};

/** Fixed decimals, without the "-0.0" that a tiny negative value would print. */
juce::String fixed (double value, int decimals)
{
    const auto scale = std::pow (10.0, decimals);
    const auto rounded = std::round (value * scale) / scale;
    return juce::String (rounded == 0.0 ? 0.0 : rounded, decimals);
}

Fields numericFields (const PitchInfo& p)
{
    if (! p.valid)
        return {};

    return { fixed (p.hz, 2), juce::String (p.note), fixed (p.cents, 1), fixed (p.glide, 2),
             fixed (p.settled, 2), p.approx ? "true" : "false" };
}

void printTableRow (const Analysis& r)
{
    const auto f = numericFields (r.pitch);
    const juce::StringArray columns { tsvField (r.file.getFullPathName()), tsvField (r.name), pitchText (r.pitch),
                                      f.hz, f.note, f.cents, f.glide, f.settled, f.approx };
    std::cout << columns.joinIntoString ("\t").toStdString() << std::endl;
}

void printJson (const juce::Array<Analysis>& results)
{
    const auto quoted = [] (const juce::String& s) { return "\"" + juce::JSON::escapeString (s) + "\""; };
    const auto numberOrNull = [] (const juce::String& s) { return s.isEmpty() ? juce::String ("null") : s; };

    std::cout << "[";

    for (int i = 0; i < results.size(); ++i)
    {
        const auto& r = results.getReference (i);
        const auto f = numericFields (r.pitch);

        juce::String line;
        line << (i > 0 ? ",\n  {" : "\n  {")
             << "\"path\": " << quoted (r.file.getFullPathName())
             << ", \"name\": " << quoted (r.name)
             << ", \"pitch\": " << quoted (pitchText (r.pitch))
             << ", \"hz\": " << numberOrNull (f.hz)
             << ", \"note\": " << numberOrNull (f.note)
             << ", \"cents\": " << numberOrNull (f.cents)
             << ", \"glide\": " << numberOrNull (f.glide)
             << ", \"settled\": " << numberOrNull (f.settled)
             << ", \"approx\": " << numberOrNull (f.approx);

        if (r.error.isNotEmpty())
            line << ", \"error\": " << quoted (r.error);

        line << "}";
        std::cout << line.toStdString();
    }

    std::cout << (results.isEmpty() ? "]\n" : "\n]\n");
    std::cout.flush();
}
} // namespace

int runAnalyse (const juce::StringArray& args)
{
    bool recursive = false;
    bool json = false;
    bool optionsEnded = false;
    juce::StringArray paths;

    for (const auto& arg : args)
    {
        if (! optionsEnded && arg.startsWith ("-") && arg.length() > 1)
        {
            if (arg == "--recursive" || arg == "-r")
                recursive = true;
            else if (arg == "--json")
                json = true;
            else if (arg == "--")
                optionsEnded = true;
            else if (arg == "--help" || arg == "-h")
            {
                printAnalyseUsage (std::cout);
                return 0;
            }
            else
            {
                std::cerr << "duvo-cli analyse: unknown option '" << arg.toStdString() << "'\n\n";
                printAnalyseUsage (std::cerr);
                return 2;
            }
        }
        else
        {
            paths.add (arg);
        }
    }

    if (paths.isEmpty())
    {
        std::cerr << "duvo-cli analyse: no file or folder given\n\n";
        printAnalyseUsage (std::cerr);
        return 2;
    }

    juce::Array<juce::File> kicks;

    for (const auto& path : paths)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (file.isDirectory())
            collectKicks (file, recursive, kicks);
        else
            kicks.add (file); // missing files are reported like unreadable ones
    }

    juce::AudioFormatManager formats;
    registerKickFormats (formats);

    // Lines appear as kicks are measured; the JSON array is printed whole at the end.
    if (! json)
        std::cout << "path\tname\tpitch\thz\tnote\tcents\tglide\tsettled\tapprox" << std::endl;

    juce::Array<Analysis> results;
    bool allRead = true;

    for (const auto& kick : kicks)
    {
        const auto r = analyse (formats, kick);

        if (r.error.isNotEmpty())
        {
            allRead = false;
            std::cerr << "duvo-cli analyse: " << kick.getFullPathName().toStdString() << ": -- "
                      << r.error.toStdString() << std::endl;
        }

        if (json)
            results.add (r);
        else
            printTableRow (r);
    }

    if (json)
        printJson (results);

    return allRead ? 0 : 1;
}
