#include "CommandLine.h"
#include "Commands.h"
#include "platform/Interrupt.h"
#include "JobOptions.h"
#include "KickFiles.h"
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
#include <iterator>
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
           "  error       why the file could not be read; empty when it was\n"
           "The numbers are empty (null in JSON) when no pitch was found or the file could not be\n"
           "read. Paths are shown as they were given (relative ones stay relative). On a terminal the\n"
           "columns are aligned, the name first and the path after the numbers; piped, they are\n"
           "tab-separated in the order above. On a terminal, a run of more than 50 kicks shows its\n"
           "progress on one line of stderr.\n"
           "\n"
           "Values go after a space or an '=' ('-j 4', '-j4', '--jobs=4'), short options bundle\n"
           "('-rj4'), and after '--' every argument is a path, even one that starts with '-'.\n"
           "\n"
           "Exit code: 0 all analysed, 1 some could not be read or a folder held none, 2 bad usage,\n"
           "130 / 143 stopped by Ctrl-C / SIGTERM (the output is then left unfinished).\n";
}

struct Analysis
{
    KickPath kick;
    juce::String name;
    PitchInfo pitch;
    juce::String error;     // empty when the kick was decoded
    bool discarded = false; // not analysed: the run was interrupted
};

Analysis analyse (juce::AudioFormatManager& formats, const KickPath& kick)
{
    Analysis result { kick, cleanFactoryKickName (kick.fileName), {}, {} };

    if (auto sample = decodeKick (formats, kick, &result.error))
        result.pitch = detectPitch (sample->buffer, sample->sampleRate);

    return result;
}

/** Tabs and line breaks in a name would break the columns. Where they are escaped, a backslash
    is too, so that "\\t" stays unambiguous; but where the backslash separates a path's folders
    (Windows, whose names hold no tabs or line breaks) a path is shown as the system writes it. */
juce::String tsvField (const juce::String& text)
{
    const auto escaped = juce::File::getSeparatorChar() == '\\' ? text : text.replace ("\\", "\\\\");
    return escaped.replace ("\t", "\\t").replace ("\n", "\\n").replace ("\r", "\\r");
}

// The numeric columns as text. A default Fields holds only empty strings, so a kick without a
// pitch gets blank cells while its row keeps all nine columns.
struct Fields
{
    juce::String hz, note, cents, glide, settled, approx;
};

/** Fixed decimals, without the "-0.0" that a tiny negative value would print. */
juce::String fixed (double value, int decimals)
{
    // Rounding comes before the zero test so that the test sees the value as printed: -0.04 to one
    // decimal gives round(-0.4) / 10 = -0.0, which equals 0.0 and is replaced by it. Testing
    // `value` itself would miss this.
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
    // JSON has no notation for infinity or NaN.
    if (! std::isfinite (value))
        return "null";

    std::ostringstream text;
    // The classic locale fixes the decimal point and leaves out digit grouping; a decimal comma
    // from the global locale would break the JSON.
    text.imbue (std::locale::classic());
    text << std::setprecision (std::numeric_limits<Number>::max_digits10) << value;
    return text.str();
}

const juce::StringArray columnNames { "path", "name", "pitch", "hz", "note", "cents", "glide", "settled", "approx", "error" };
constexpr int hzColumn = 3, settledColumn = 7; // the numbers, right-aligned on a terminal

juce::StringArray tableRow (const Analysis& r)
{
    const auto f = numericFields (r.pitch);
    return { tsvField (r.kick.shown), tsvField (r.name), pitchText (r.pitch),
             f.hz, f.note, f.cents, f.glide, f.settled, f.approx, tsvField (r.error) };
}

/** Lines printed as kicks are measured: tab-separated for programs, or aligned for a person at a
    terminal (the same columns, the path moved after the numbers). The widths are fixed before the first kick is measured (paths and names are known
    then, the rest is short), so lines still appear one by one. */
class TablePrinter
{
public:
    TablePrinter (bool alignColumns, const std::vector<KickPath>& kicks)
        : aligned (alignColumns)
    {
        for (int c = 0; c < columnNames.size(); ++c)
            widths.add (columnNames[c].length());

        widths.set (hzColumn, 7); // room for 1234.56; the other numbers fit under their names

        for (const auto& kick : kicks)
        {
            widths.set (0, juce::jmax (widths[0], tsvField (kick.shown).length()));
            widths.set (1, juce::jmax (widths[1], tsvField (cleanFactoryKickName (kick.fileName)).length()));
        }
    }

    void print (const juce::StringArray& row) const
    {
        if (! aligned)
        {
            std::cout << row.joinIntoString ("\t").toStdString() << std::endl;
            return;
        }

        // The kick's name first and its path, the longest, near the end, as it was given: the
        // numbers stay in view and line up however deep the folder.
        static constexpr int order[] = { 1, 2, 3, 4, 5, 6, 7, 8, 0, 9 };
        jassert ((size_t) row.size() == std::size (order));
        juce::String line;

        for (size_t k = 0; k < std::size (order); ++k)
        {
            const auto c = order[k];
            const auto numeric = c >= hzColumn && c <= settledColumn;
            const auto padding = juce::String::repeatedString (" ", juce::jmax (0, widths[c] - row[c].length()));

            if (k > 0)
                line << "  ";

            line << (numeric ? padding + row[c] : row[c] + (k + 1 < std::size (order) ? padding : juce::String()));
        }

        line = line.trimEnd(); // no padding after a kick that read without an error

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
             << "\"path\": " << quoted (r.kick.shown)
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

} // namespace

int runAnalyse (const Arguments& args)
{
    bool recursive = false, json = false, quiet = false, help = false;
    std::string jobsText;
    Arguments given;

    const auto parser = makeParser ("analyse");
    parser->add_flag ("-r,--recursive", recursive);
    parser->add_flag ("--json", json);
    parser->add_flag ("--quiet", quiet);
    parser->add_flag ("-h,--help", help);
    auto* jobsOption = parser->add_option ("-j,--jobs", jobsText);
    parser->add_option ("PATH", given);

    if (const auto wrong = parseArguments (*parser, args); wrong.isNotEmpty())
        return usageError ("analyse", wrong);

    if (help)
    {
        printAnalyseUsage (std::cout);
        return 0;
    }

    int jobs = defaultJobs();

    if (jobsOption->count() > 0)
    {
        const auto parsed = parseJobs (textOf (jobsText));

        if (! parsed.has_value())
            return usageError ("analyse", "--jobs wants " + jobsAccepted() + ", not '" + textOf (jobsText) + "'");

        jobs = *parsed;
    }

    if (given.empty())
        return usageError ("analyse", "no file or folder given");

    catchInterrupts();

    std::vector<KickPath> kicks;
    bool everyFolderHeldKicks = true;

    for (const auto& path : given)
    {
        if (! isFolder (path))
        {
            kicks.push_back (namedKick (path)); // missing files are reported like unreadable ones
            continue;
        }

        const auto before = kicks.size();
        const auto shown = readableFileName (path).toStdString();
        std::vector<UnreadFolder> unread;
        collectKicks (path, recursive, kicks, unread);

        // Kicks that were never seen are no success either.
        for (const auto& folder : unread)
        {
            everyFolderHeldKicks = false;
            std::cerr << "duvo-cli analyse: " << folder.shown << ": cannot read the folder: " << folder.why << std::endl;
        }

        // A folder without a kick is a mistake in the command as render counts it, not a success.
        if (kicks.size() == before && unread.empty())
        {
            everyFolderHeldKicks = false;
            std::cerr << "duvo-cli analyse: " << shown << ": no kick files" << std::endl;
        }

        if (! recursive)
            if (const auto skipped = kicksInSubFolders (path); skipped > 0)
                std::cerr << "duvo-cli analyse: " << shown << ": skipped its sub-folders (" << skipped
                          << (skipped == 1 ? " kick" : " kicks") << " in them); --recursive reads them" << std::endl;
    }

    // Lines appear as kicks are measured, in the order of the list.
    const TablePrinter table (standardOutputIsTerminal(), kicks);
    std::optional<JsonPrinter> jsonOut;

    if (json)
        jsonOut.emplace();
    else
        table.print (columnNames);

    ProgressLine progress ("analysed", (int) kicks.size(), quiet);
    bool allRead = true;

    // Each kick's audio lives only inside `analyse`: what waits to be printed is its pitch.
    runInOrder<AnalyseWorker, Analysis> (
        (int) kicks.size(), jobs,
        [&kicks] (AnalyseWorker& worker, int index) {
            const auto& kick = kicks[(size_t) index];

            if (interruptingSignal() != 0)
                return Analysis { kick, {}, {}, {}, true };

            try
            {
                return analyse (worker.formats, kick);
            }
            catch (const std::bad_alloc&)
            {
                return Analysis { kick, cleanFactoryKickName (kick.fileName), {}, "too large to hold in memory" };
            }
        },
        [&] (int index, const Analysis& r) {
            if (r.discarded)
                return;

            if (r.error.isNotEmpty())
            {
                allRead = false;
                progress.beforeStderr();
                std::cerr << "duvo-cli analyse: " << r.kick.shown.toStdString() << ": " << r.error.toStdString()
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

    // An interrupted run's output is not closed: it must not pass for a complete one.
    if (const auto signal = interruptingSignal(); signal != 0)
    {
        std::cerr << "duvo-cli analyse: interrupted" << std::endl;
        return exitCodeForSignal (signal);
    }

    if (jsonOut.has_value())
        jsonOut->finish();

    return allRead && everyFolderHeldKicks ? 0 : 1;
}
