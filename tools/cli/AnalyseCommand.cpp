/*
 * Turns the command's arguments into one flat list of kick files, measures each in turn and prints
 * one result per kick. runAnalyse drives it: options are parsed, collectKicks expands folders,
 * analyse decodes and measures, and the result goes either through tableRow to TablePrinter or
 * into the array that printJson writes. The list must be complete before the first measurement,
 * because TablePrinter takes its column widths from it. Diagnostics go to standard error, which
 * keeps rows and JSON clean for a pipe. A kick that cannot be read still gets its row and turns
 * the exit code to 1.
 */
#include "Commands.h"

#include "library/KickLibrary.h"
#include "library/SampleLoader.h"
#include "pitch/PitchDetection.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
#include <unistd.h>

namespace
{
void printAnalyseUsage (std::ostream& out)
{
    out << "Usage: duvo-cli analyse [--recursive] [--json] PATH...\n"
           "\n"
           "Decodes each kick whole and measures its recorded pitch: the fundamental of the kick's\n"
           "body, searched between 30 and 160 Hz. A PATH may be a file or a folder; a folder's kick\n"
           "files are taken in the order the instrument lists them.\n"
           "\n"
           "  --recursive, -r  also go into sub-folders\n"
           "  --json           print a JSON array, numbers at full precision, instead of a table\n"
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
           "are aligned; piped, they are tab-separated.\n"
           "\n"
           "Exit code: 0 all analysed, 1 some could not be read, 2 bad usage.\n";
}

// Result for one kick, built by position in analyse, so the field order matters there. A failed
// decode leaves pitch at its default and fills error; a kick that decodes but shows no pitch has
// an empty error, which keeps the two cases apart.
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

    // Natural order compares runs of digits as numbers, so "Kicks 2" comes before "Kicks 10"; the
    // false makes it ignore case. Without the sort the order would be whatever the file system
    // hands out.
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

// Appends to `kicks` without clearing it, so several PATHs and nested folders build up one list. A
// folder's own kicks come before those of its sub-folders, depth first. Duplicates are kept: a
// folder named twice is measured twice.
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

// When decoding yields nothing, detectPitch is skipped and pitch stays at its default. runAnalyse
// recognises the failure by the error text alone.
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
    // The backslash is doubled first; done last, it would also double the backslashes added for
    // tabs and line breaks. This way a real tab and a name holding a backslash followed by t stay
    // distinct.
    return text.replace ("\\", "\\\\").replace ("\t", "\\t").replace ("\n", "\\n").replace ("\r", "\\r");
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

// This order is shared by the heading row, tableRow and the widths, and the two constants below
// are indexes into it. A column that is added or moved has to change in all of them together.
const juce::StringArray columnNames { "path", "name", "pitch", "hz", "note", "cents", "glide", "settled", "approx" };
constexpr int hzColumn = 3, settledColumn = 7; // the numbers, right-aligned on a terminal

// Path and name are escaped here just as they are when the widths are taken, so the measured
// length is the printed length.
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
        // The headings set the minimum widths, and the only ones when the list of kicks is empty.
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
            // endl flushes every row, so a program at the other end of a pipe gets it as soon as
            // the kick is measured.
            std::cout << row.joinIntoString ("\t").toStdString() << std::endl;
            return;
        }

        juce::String line;

        for (int c = 0; c < row.size(); ++c)
        {
            const auto numeric = c >= hzColumn && c <= settledColumn;
            // jmax stops the count going negative when a cell is wider than its column; such a
            // cell pushes the rest of the line right and is not cut.
            const auto padding = juce::String::repeatedString (" ", juce::jmax (0, widths[c] - row[c].length()));

            if (c > 0)
                line << "  ";

            // Numbers are padded on the left and text on the right: in the 7-wide hz column
            // "55.00" gets two spaces before it. The last column gets no padding, so lines have no
            // trailing spaces.
            line << (numeric ? padding + row[c] : row[c] + (c + 1 < row.size() ? padding : juce::String()));
        }

        std::cout << line.toStdString() << std::endl;
    }

private:
    bool aligned;
    juce::Array<int> widths;
};

// The separator is written before each object, so no comma follows the last one. The numeric keys
// are present for each kick, as null when there is no pitch, while "error" appears only on
// failure.
void printJson (const juce::Array<Analysis>& results)
{
    const auto quoted = [] (const juce::String& s) { return "\"" + juce::JSON::escapeString (s) + "\""; };

    std::cout << "[";

    for (int i = 0; i < results.size(); ++i)
    {
        const auto& r = results.getReference (i);
        const auto& p = r.pitch;

        juce::String line;
        line << (i > 0 ? ",\n  {" : "\n  {")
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
    }

    // An empty list closes on the same line and prints as [].
    std::cout << (results.isEmpty() ? "]\n" : "\n]\n");
    std::cout.flush();
}

/** How many kicks lie in the sub-folders of `folder`, where a run without --recursive does not look. */
int kicksInSubFolders (const juce::File& folder)
{
    // Follows the same link rule as collectKicks, so the count is what --recursive would add for
    // this folder.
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
    bool optionsEnded = false;
    juce::StringArray paths;

    for (const auto& arg : args)
    {
        // A lone "-" is too short to be an option and is taken as a path, as is everything after
        // "--".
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
        // getChildFile returns an absolute path as it stands, so relative and absolute arguments
        // both work.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (! file.isDirectory())
        {
            kicks.add (file); // missing files are reported like unreadable ones
            continue;
        }

        collectKicks (file, recursive, kicks);

        // Without this note, a folder whose kicks all lie in sub-folders would give a bare heading
        // and exit code 0 with no hint why.
        if (! recursive)
            if (const auto skipped = kicksInSubFolders (file); skipped > 0)
                std::cerr << "duvo-cli analyse: " << path.toStdString() << ": skipped its sub-folders (" << skipped
                          << (skipped == 1 ? " kick" : " kicks") << " in them); --recursive reads them" << std::endl;
    }

    juce::AudioFormatManager formats;
    registerKickFormats (formats);

    // Lines appear as kicks are measured; the JSON array is printed whole at the end.
    const TablePrinter table (::isatty (STDOUT_FILENO) != 0, kicks);

    if (! json)
        table.print (columnNames);

    juce::Array<Analysis> results;
    bool allRead = true;

    for (const auto& kick : kicks)
    {
        const auto r = analyse (formats, kick);

        // One bad kick does not stop the run; it is reported here and still printed or stored
        // below.
        if (r.error.isNotEmpty())
        {
            allRead = false;
            std::cerr << "duvo-cli analyse: " << kick.getFullPathName().toStdString() << ": " << r.error.toStdString()
                      << std::endl;
        }

        if (json)
            results.add (r);
        else
            table.print (tableRow (r));
    }

    if (json)
        printJson (results);

    return allRead ? 0 : 1;
}
