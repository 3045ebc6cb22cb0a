#include "Commands.h"
#include "JobOptions.h"
#include "OrderedWork.h"
#include "ProgressLine.h"

#include "library/KickLibrary.h"
#include "library/SampleLoader.h"
#include "pitch/PitchDetection.h"
#include "platform/FileNames.h"
#include "platform/Terminal.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <locale>
#include <new>
#include <optional>
#include <sstream>

namespace
{
void printAnalyseUsage (std::ostream& out)
{
    out << "Usage: duvo-cli analyse [--recursive] [--json] [--jobs N] [--quiet] PATH...\n"
           "\n"
           "Decodes each kick whole and measures its recorded pitch: the fundamental of the kick's\n"
           "body, searched between 30 and 160 Hz. A PATH may be a file or a folder; a folder's kick\n"
           "files are taken in the order the instrument lists them.\n"
           "\n"
           "  --recursive, -r  also go into sub-folders\n"
           "  --json           print a JSON array, numbers at full precision, instead of a table\n"
           "  -j, --jobs N     measure N kicks at once (default: one per core; 1 measures one after\n"
           "                   another); the output is the same, in the same order, whatever N\n"
           "  --quiet          no progress line on the terminal\n"
           "\n"
           "Columns:\n"
           "  path, name  the kick file and the name the instrument shows for it\n"
           "  pitch       the note shown beside the kick: A1, ~A1 when not steady, -- when none\n"
           "  hz          the fundamental in Hz\n"
           "  note        the nearest MIDI note (69 is A at 440 Hz)\n"
           "  cents       how far hz lies from that note, -50 to +50 cents\n"
           "  glide       the pitch range over the loud part of the kick, in semitones\n"
           "  settled     the pitch range inside its steadiest stretch, in semitones\n"
           "  approx      true when settled is above 0.33 semitone (the pitch shows as ~)\n"
           "The numbers are empty (null in JSON) when no pitch was found. On a terminal the columns\n"
           "are aligned; piped, they are tab-separated. On a terminal, a run of more than 50 kicks\n"
           "shows its progress on one line of stderr.\n"
           "\n"
           "Exit code: 0 all analysed, 1 some could not be read or a folder held none, 2 bad usage.\n";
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
    juce::Array<juce::File> folders;

    // Read as bytes: a name that is not UTF-8 cannot be held by a juce::File safely, so such a
    // folder is passed over, as scanKickFolder passes over such a kick.
    for (const auto& name : rawChildNames (folder))
        if (isStrictUtf8 (name))
            if (const auto sub = folder.getChildFile (juce::String::fromUTF8 (name.data(), (int) name.size())); sub.isDirectory())
                folders.add (sub);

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

/** A number exactly as computed: enough digits that reading it back gives the same value. */
template <typename Number>
juce::String exactNumber (Number value)
{
    if (! std::isfinite (value))
        return "null";

    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << std::setprecision (std::numeric_limits<Number>::max_digits10) << value;
    return text.str();
}

const juce::StringArray columnNames { "path", "name", "pitch", "hz", "note", "cents", "glide", "settled", "approx" };
constexpr int hzColumn = 3, settledColumn = 7; // the numbers, right-aligned on a terminal

juce::StringArray tableRow (const Analysis& r)
{
    const auto f = numericFields (r.pitch);
    return { tsvField (r.file.getFullPathName()), tsvField (r.name), pitchText (r.pitch),
             f.hz, f.note, f.cents, f.glide, f.settled, f.approx };
}

/** Lines printed as kicks are measured: tab-separated for programs, or aligned for a person at a
    terminal. The widths are fixed before the first kick is measured (paths and names are known
    then, the rest is short), so lines still appear one by one. */
class TablePrinter
{
public:
    TablePrinter (bool alignColumns, const juce::Array<juce::File>& kicks)
        : aligned (alignColumns)
    {
        for (int c = 0; c < columnNames.size(); ++c)
            widths.add (columnNames[c].length());

        widths.set (hzColumn, 7); // room for 1234.56; the other numbers fit under their names

        for (const auto& kick : kicks)
        {
            widths.set (0, juce::jmax (widths[0], tsvField (kick.getFullPathName()).length()));
            widths.set (1, juce::jmax (widths[1], tsvField (cleanFactoryKickName (kick.getFileName())).length()));
        }
    }

    void print (const juce::StringArray& row) const
    {
        if (! aligned)
        {
            std::cout << row.joinIntoString ("\t").toStdString() << std::endl;
            return;
        }

        juce::String line;

        for (int c = 0; c < row.size(); ++c)
        {
            const auto numeric = c >= hzColumn && c <= settledColumn;
            const auto padding = juce::String::repeatedString (" ", juce::jmax (0, widths[c] - row[c].length()));

            if (c > 0)
                line << "  ";

            line << (numeric ? padding + row[c] : row[c] + (c + 1 < row.size() ? padding : juce::String()));
        }

        std::cout << line.toStdString() << std::endl;
    }

private:
    bool aligned;
    juce::Array<int> widths;
};

/** The JSON array, one kick per line, written as kicks are measured. */
class JsonPrinter
{
public:
    JsonPrinter() { std::cout << "["; }

    void print (const Analysis& r)
    {
        const auto quoted = [] (const juce::String& s) { return "\"" + juce::JSON::escapeString (s) + "\""; };
        const auto& p = r.pitch;

        juce::String line;
        line << (count++ > 0 ? ",\n  {" : "\n  {")
             << "\"path\": " << quoted (r.file.getFullPathName())
             << ", \"name\": " << quoted (r.name)
             << ", \"pitch\": " << quoted (pitchText (p))
             << ", \"hz\": " << (p.valid ? exactNumber (p.hz) : "null")
             << ", \"note\": " << (p.valid ? juce::String (p.note) : "null")
             << ", \"cents\": " << (p.valid ? exactNumber (p.cents) : "null")
             << ", \"glide\": " << (p.valid ? exactNumber (p.glide) : "null")
             << ", \"settled\": " << (p.valid ? exactNumber (p.settled) : "null")
             << ", \"approx\": " << (p.valid ? (p.approx ? "true" : "false") : "null");

        if (r.error.isNotEmpty())
            line << ", \"error\": " << quoted (r.error);

        line << "}";
        std::cout << line.toStdString();
        std::cout.flush();
    }

    void finish()
    {
        std::cout << (count == 0 ? "]\n" : "\n]\n");
        std::cout.flush();
    }

private:
    int count = 0;
};

/** Each thread's own readers. */
struct AnalyseWorker
{
    AnalyseWorker() { registerKickFormats (formats); }

    juce::AudioFormatManager formats;
};

/** How many kicks lie in the sub-folders of `folder`, where a run without --recursive does not look. */
int kicksInSubFolders (const juce::File& folder)
{
    juce::Array<juce::File> kicks;

    for (const auto& sub : sortedSubFolders (folder))
        if (! sub.isSymbolicLink())
            collectKicks (sub, true, kicks);

    return kicks.size();
}
} // namespace

int runAnalyse (const juce::StringArray& args)
{
    bool recursive = false;
    bool json = false;
    bool quiet = false;
    int jobs = defaultJobs();
    bool optionsEnded = false;
    juce::StringArray paths;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (! optionsEnded && arg.startsWith ("-") && arg.length() > 1)
        {
            if (arg == "--recursive" || arg == "-r")
                recursive = true;
            else if (arg == "--json")
                json = true;
            else if (arg == "--quiet")
                quiet = true;
            else if (arg == "--jobs" || arg == "-j" || arg.startsWith ("--jobs="))
            {
                const auto joined = arg.startsWith ("--jobs=");
                const auto name = joined ? juce::String ("--jobs") : arg;

                if (! joined && i + 1 >= args.size())
                {
                    std::cerr << "duvo-cli analyse: " << name.toStdString() << " needs a value\n\n";
                    printAnalyseUsage (std::cerr);
                    return 2;
                }

                const auto value = joined ? arg.fromFirstOccurrenceOf ("=", false, false) : args[++i];
                const auto parsed = parseJobs (value);

                if (! parsed.has_value())
                {
                    std::cerr << "duvo-cli analyse: " << name.toStdString() << " wants " << jobsAccepted().toStdString()
                              << ", not '" << value.toStdString() << "'\n\n";
                    printAnalyseUsage (std::cerr);
                    return 2;
                }

                jobs = *parsed;
            }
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
    bool everyFolderHeldKicks = true;

    for (const auto& path : paths)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (! file.isDirectory())
        {
            kicks.add (file); // missing files are reported like unreadable ones
            continue;
        }

        const auto before = kicks.size();
        collectKicks (file, recursive, kicks);

        // A folder without a kick is a mistake in the command as render counts it, not a success.
        if (kicks.size() == before)
        {
            everyFolderHeldKicks = false;
            std::cerr << "duvo-cli analyse: " << path.toStdString() << ": no kick files" << std::endl;
        }

        if (! recursive)
            if (const auto skipped = kicksInSubFolders (file); skipped > 0)
                std::cerr << "duvo-cli analyse: " << path.toStdString() << ": skipped its sub-folders (" << skipped
                          << (skipped == 1 ? " kick" : " kicks") << " in them); --recursive reads them" << std::endl;
    }

    // Lines appear as kicks are measured, in the order of the list.
    const TablePrinter table (standardOutputIsTerminal(), kicks);
    std::optional<JsonPrinter> jsonOut;

    if (json)
        jsonOut.emplace();
    else
        table.print (columnNames);

    ProgressLine progress ("analysed", kicks.size(), quiet);
    bool allRead = true;

    // Each kick's audio lives only inside `analyse`: what waits to be printed is its pitch.
    runInOrder<AnalyseWorker, Analysis> (
        kicks.size(), jobs,
        [&kicks] (AnalyseWorker& worker, int index)
        {
            const auto& kick = kicks.getReference (index);

            try
            {
                return analyse (worker.formats, kick);
            }
            catch (const std::bad_alloc&)
            {
                return Analysis { kick, cleanFactoryKickName (kick.getFileName()), {}, "too large to hold in memory" };
            }
        },
        [&] (int index, const Analysis& r)
        {
            if (r.error.isNotEmpty())
            {
                allRead = false;
                progress.beforeStderr();
                std::cerr << "duvo-cli analyse: " << r.file.getFullPathName().toStdString() << ": " << r.error.toStdString()
                          << std::endl;
            }

            progress.beforeStdout();

            if (jsonOut.has_value())
                jsonOut->print (r);
            else
                table.print (tableRow (r));

            progress.update (index + 1);
        });

    progress.finish();

    if (jsonOut.has_value())
        jsonOut->finish();

    return allRead && everyFolderHeldKicks ? 0 : 1;
}
