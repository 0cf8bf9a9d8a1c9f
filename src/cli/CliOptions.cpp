/*
 * Turns the arguments of each command into an options struct, throwing EUsageError at the first
 * thing it refuses, and holds the help texts that describe those options. TArgReader walks the
 * arguments: a parser loops on Done and Next, then calls Value or NoValue for the option just
 * read. ReadSpecimenOption takes the options common to analyse and batch, and CheckSpecimenOptions
 * tries their values once the loop has ended. The functions at the end serve the running commands:
 * they print a usage error and find and load the settings file.
 */
#include "cli/CliOptions.h"

#include "analysis/Statistics.h"
#include "app/specimen/CommandRules.h"
#include "app/settings/IniFile.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"

#include <utility>


namespace mixalys::cli {

// The commands are listed by hand, so a new one needs a line here besides its own help text and
// parser.
const char* const kGeneralHelp =
    "Usage: mixalys-cli COMMAND [options]\n"
    "\n"
    "Measures the mixing of two-colour chewing-gum specimens from photographs and\n"
    "scribble files, exactly as the Mixalys window does.\n"
    "\n"
    "Commands:\n"
    "  analyse   analyse one specimen (one or two photographs)\n"
    "  batch     analyse every specimen listed in a CSV manifest\n"
    "  calibrate build a calibration gum from the results of a reference cohort\n"
    "\n"
    "Run 'mixalys-cli COMMAND --help' for the options of a command.\n"
    "Exit status: 0 success, 1 analysis or file error, 2 usage error.\n";

// Kept in step by hand with ParseAnalyseOptions and ReadSpecimenOption, which decide what is
// accepted. They also take the spelling --color-space, which is not listed.
const char* const kAnalyseHelp =
    "Usage: mixalys-cli analyse [options] --scribbles FILE IMAGE [IMAGE2]\n"
    "       mixalys-cli analyse [options] --propose-strokes IMAGE [IMAGE2]\n"
    "       mixalys-cli analyse [options] --working-image-out FILE IMAGE [IMAGE2]\n"
    "\n"
    "Opens IMAGE (and IMAGE2 to its right), rescales and converts the picture, takes\n"
    "the strokes from the scribble file, segments the specimen and prints the\n"
    "results text as the window shows it.\n"
    "\n"
    "Input:\n"
    "  --scribbles FILE       RGBA PNG of the working picture's size: transparent =\n"
    "                         no stroke, opaque yellow (255,255,0) = gum, opaque red\n"
    "                         (255,0,0) = background; at least one stroke of each\n"
    "                         kind (required, except for --propose-strokes and\n"
    "                         --working-image-out alone)\n"
    "  --propose-strokes      let the program find the specimen and paint the strokes\n"
    "                         (one specimen per photograph); when it finds none with\n"
    "                         confidence it says why and nothing is analysed\n"
    "  --scribbles-out FILE   the strokes used, as a scribble file\n"
    "  --settings FILE        settings file to read (default: the window's, see below)\n"
    "Specimen (defaults from the settings file):\n"
    "  --colour-space NAME    RGB, \"Normalised RGB\", HSI or YCbCr (any letter case)\n"
    "  --gum NAME|INDEX       calibration gum by name or number (1 = first);\n"
    "                         0 or \"<none>\" for none (default: the first gum)\n"
    "  --cycles N             specimen chewing cycles, a whole number (0 or more)\n"
    "  --constriction R       foreground constriction radius in pixels (0 = none)\n"
    "  --rescale, --no-rescale  rescale the picture's longer side to 1000 pixels or not\n"
    "  --full-path, --no-full-path  full paths of the photographs in the results, or\n"
    "                         their file names only\n"
    "  --upright, --no-upright  turn JPEG and TIFF photographs by the orientation their\n"
    "                         camera stored, or open them as stored (settings'\n"
    "                         TurnUpright; off at first)\n"
    "  --graph-type TYPE      results graph: full (Full Cycle Range) or gauss (default)\n"
    "Output:\n"
    "  --json                 print one JSON object instead of the results text,\n"
    "                         the measures (see --measures) and the audit (the\n"
    "                         files' SHA-256, gum record, version, time) included\n"
    "  --measures             after the results text, one empty line and the measures\n"
    "                         as name<TAB>value lines: the hue's mean, VOH and SDHue,\n"
    "                         equivalent cycles, mixing ratio, each side's figures;\n"
    "                         numbers with \".\" in every locale\n"
    "  --locale-numbers       the measures' numbers as the user's locale writes them\n"
    "                         (the results text always is)\n"
    "  --mask-out FILE        the mask as an 8-bit grey PNG of the values 0, 1, 2\n"
    "  --thumbnail-out FILE   the thumbnail picture (PNG)\n"
    "  --graph-out FILE       the results graph (PNG)\n"
    "  --rgb-out FILE         RGB values of the specimen pixels (text, CR LF)\n"
    "  --masked-png FILE      the picture with everything but the specimen transparent\n"
    "  --working-image-out FILE  the working picture (PNG), to paint scribbles on;\n"
    "                         without --scribbles it is all that is written\n"
    "  --report-out FILE      the specimen's report (PDF, one A4 page): program and\n"
    "                         time, the files, the picture with strokes and outline,\n"
    "                         thumbnail, graph, results text, measures and settings\n"
    "  --help                 this text\n"
    "\n"
    "Output files are written whole and renamed into place together at the end. A\n"
    "symbolic link is written through, a pipe or device directly; an output that\n"
    "names an input or another output is refused. \"--\" ends the options.\n"
    "\n"
    "The window's settings file, read when --settings is not given, is the first of:\n"
    "mixalys.INI beside the program; $XDG_CONFIG_HOME/mixalys/mixalys.INI\n"
    "(~/.config/mixalys/mixalys.INI when XDG_CONFIG_HOME is not set); mixalys.INI\n"
    "in the current folder. None there means the defaults; one that cannot be read\n"
    "is an error. Only the calibrate command writes a settings file.\n";

// The specimen options are only named here and explained in kAnalyseHelp, since ReadSpecimenOption
// reads them for both commands. The upper limit of --jobs, 64, is set in ParseBatchOptions.
const char* const kBatchHelp =
    "Usage: mixalys-cli batch [options] MANIFEST.csv --out RESULTS.csv\n"
    "\n"
    "Analyses one specimen per manifest row and writes one results row each.\n"
    "The manifest's header row names its columns: image, scribbles, cycles and\n"
    "optionally image2 (a second photograph), colour_space, gum, constriction,\n"
    "and a study's id and side.\n"
    "Paths are relative to the manifest's folder. A non-empty cell overrides the\n"
    "option of the same meaning for its row. Every row is analysed even when\n"
    "another fails. The results table's columns after the results' figures hold\n"
    "the measures (hue_mean_deg to mixing_ratio, then side1_... and side2_...,\n"
    "empty for one photograph), then strokes, the audit (image_sha256,\n"
    "image2_sha256, scribbles_sha256, gum_record_sha256, program_version,\n"
    "analysed_at) and the manifest's id and side. A study file is a manifest:\n"
    "its results are those the window keeps beside it, less the failed rows.\n"
    "\n"
    "  --out FILE             results table (CSV, RFC 4180), required\n"
    "  --propose-strokes      rows with an empty scribbles cell get proposed strokes\n"
    "                         (the results' last column, strokes: file or proposed)\n"
    "  --report-out FILE      the study's report (PDF): a summary page of every row,\n"
    "                         then a page per row done (each analysed again for it)\n"
    "  --locale-numbers       the results table's numbers as the user's locale writes\n"
    "                         them (\"0,58085\"), for a spreadsheet set to that locale;\n"
    "                         without it \".\" and no grouping in every locale\n"
    "  --jobs N               analyse N rows at a time, each on one thread (default 1);\n"
    "                         the results are the same, in manifest order\n"
    "  --settings FILE, --colour-space NAME, --gum NAME|INDEX, --cycles N,\n"
    "  --constriction R, --rescale, --no-rescale, --full-path, --no-full-path,\n"
    "  --upright, --no-upright,\n"
    "  --graph-type TYPE      as for analyse (see its help for the settings file),\n"
    "                         the defaults of every row\n"
    "  --help                 this text\n"
    "\n"
    "Exit status: 0 when every row succeeded, 1 when any failed or a file could\n"
    "not be read or written, 2 usage error.\n";

namespace {

// Walks the arguments: "--name value", "--name=value" or a plain argument;
// after "--" every argument is a plain one.
class TArgReader {
public:
    // Keeps a reference to the arguments, so the vector must outlive the reader.
    explicit TArgReader(const std::vector<std::string>& args) : m_args(args) {}
    // Skips a separator before it looks, so arguments that end in "--" count as finished. Call
    // Next only after this has returned false, since Next indexes without a check of its own.
    bool Done() {
        SkipSeparator();
        return m_index >= m_args.size();
    }
    // Splits an option at its first "=": "--out=a=b.csv" gives the name "--out" and the value
    // "a=b.csv". The reference returned is to m_current, which the next call overwrites, so the
    // parsers copy it.
    const std::string& Next() {
        SkipSeparator();
        m_current = m_args[m_index++];
        m_inline.reset();
        // An option has more than two characters and begins with "--". A lone "-" and "-x" are
        // therefore plain arguments, and after the separator so is "--json".
        m_option = !m_plainOnly && m_current.size() > 2 && m_current.rfind("--", 0) == 0;
        const std::size_t eq = m_current.find('=');
        if (m_option && eq != std::string::npos) {
            m_inline = m_current.substr(eq + 1);
            m_current.resize(eq);
        }
        return m_current;
    }
    // Whether the argument Next gave is an option name.
    bool IsOption() const { return m_option; }
    // Prefers the value after "=" and otherwise takes the next argument as it stands. Leading
    // dashes are not tested and "--" is not skipped here, so "--gum --json" asks for a gum called
    // "--json". An empty value after "=" still counts as given.
    std::string Value() {
        if (m_inline) return *std::exchange(m_inline, std::nullopt);
        if (m_index >= m_args.size()) throw EUsageError("option " + m_current + " needs a value");
        return m_args[m_index++];
    }
    // To be called for each switch; without it "--json=no" would turn JSON on and drop the "no"
    // unnoticed.
    void NoValue() const {
        if (m_inline) throw EUsageError("option " + m_current + " takes no value");
    }

private:
    // Only the first "--" is a separator: m_plainOnly then stays true, so a second one is handed
    // out as a plain argument.
    void SkipSeparator() {
        if (!m_plainOnly && m_index < m_args.size() && m_args[m_index] == "--") {
            m_plainOnly = true;
            ++m_index;
        }
    }

    const std::vector<std::string>& m_args;
    std::size_t m_index = 0;
    std::string m_current;
    // Holds the text after "=" until Value takes it; Next clears it, so a value cannot pass to a
    // later option.
    std::optional<std::string> m_inline;
    bool m_option = false;
    bool m_plainOnly = false;
};

// Options shared by both commands; false when `name` is none of them.
bool ReadSpecimenOption(const std::string& name, TArgReader& reader, TSpecimenOptions& o,
                        std::optional<std::filesystem::path>& settings) {
    // When this returns true, the option's value, if it takes one, has been consumed. Texts are
    // stored unchecked. An option given twice keeps its last value, so "--rescale --no-rescale"
    // ends as no rescaling. In the switches NoValue runs first and can throw before anything is
    // set.
    if (name == "--settings") settings = reader.Value();
    else if (name == "--colour-space" || name == "--color-space") o.ColourSpace = reader.Value();
    else if (name == "--gum") o.Gum = reader.Value();
    else if (name == "--cycles") o.Cycles = reader.Value();
    else if (name == "--constriction") o.Constriction = reader.Value();
    else if (name == "--graph-type") o.GraphType = reader.Value();
    else if (name == "--rescale") reader.NoValue(), o.Rescale = true;
    else if (name == "--no-rescale") reader.NoValue(), o.Rescale = false;
    else if (name == "--full-path") reader.NoValue(), o.FullPath = true;
    else if (name == "--no-full-path") reader.NoValue(), o.FullPath = false;
    else if (name == "--upright") reader.NoValue(), o.Upright = true;
    else if (name == "--no-upright") reader.NoValue(), o.Upright = false;
    else return false;
    return true;
}

// Runs the conversions for their exceptions alone and drops the results; the options keep their
// text. A mistyped value is thus a usage error while parsing. The gum is not tried, because its
// name or number has meaning only against the gums of the settings.
void CheckSpecimenOptions(const TSpecimenOptions& o) {
    try {
        if (o.ColourSpace) ColourSpaceIndexOf(*o.ColourSpace);
        if (o.Constriction) ConstrictionOf(*o.Constriction);
        if (o.Cycles) CyclesOf(*o.Cycles);
        if (o.GraphType) GraphTypeOf(*o.GraphType);
    } catch (const std::invalid_argument& e) {
        throw EUsageError(e.what());
    }
}

}  // namespace

// Collects the arguments first and judges their combination after the loop, so the order of the
// options does not matter. The photographs keep the order in which they were given.
TAnalyseOptions ParseAnalyseOptions(const std::vector<std::string>& args) {
    TAnalyseOptions o;
    TArgReader reader(args);
    bool scribbles = false;
    while (!reader.Done()) {
        const std::string arg = reader.Next();
        if (!reader.IsOption()) {
            o.Images.emplace_back(arg);
            continue;
        }
        // The shared options are tried first, and this call may take the next argument as well. A
        // name it does not know falls through to the chain below, whose last branch refuses it.
        if (ReadSpecimenOption(arg, reader, o.Specimen, o.Settings)) continue;
        if (arg == "--scribbles") o.Scribbles = reader.Value(), scribbles = true;
        else if (arg == "--propose-strokes") reader.NoValue(), o.ProposeStrokes = true;
        else if (arg == "--scribbles-out") o.ScribblesOut = reader.Value();
        else if (arg == "--json") reader.NoValue(), o.Json = true;
        else if (arg == "--measures") reader.NoValue(), o.Measures = true;
        else if (arg == "--locale-numbers") reader.NoValue(), o.LocaleNumbers = true;
        else if (arg == "--mask-out") o.MaskOut = reader.Value();
        else if (arg == "--thumbnail-out") o.ThumbnailOut = reader.Value();
        else if (arg == "--graph-out") o.GraphOut = reader.Value();
        else if (arg == "--rgb-out") o.RgbOut = reader.Value();
        else if (arg == "--masked-png") o.MaskedPng = reader.Value();
        else if (arg == "--working-image-out") o.WorkingImageOut = reader.Value();
        else if (arg == "--report-out") o.ReportOut = reader.Value();
        else throw EUsageError("unknown option " + arg);
    }
    if (scribbles && o.ProposeStrokes) throw EUsageError("--scribbles and --propose-strokes cannot be used together");
    // With no source of strokes, the one permitted run writes the working picture and nothing
    // else. An output that needs the analysis has to be in the list below: a new one left out of
    // it would be accepted here without strokes.
    if (!scribbles && !o.ProposeStrokes) {
        // The working picture alone is what a scribble file is painted on.
        const bool onlyWorkingImage = o.WorkingImageOut && !o.Json && !o.Measures && !o.MaskOut && !o.ThumbnailOut &&
                                      !o.GraphOut && !o.RgbOut && !o.MaskedPng && !o.ScribblesOut && !o.ReportOut;
        // "--working-image-out w.png --json a.jpg" gets the longer message, which explains why the
        // working picture did not suffice; "a.jpg" alone gets the shorter one.
        if (!onlyWorkingImage)
            throw EUsageError(o.WorkingImageOut ? "--scribbles FILE or --propose-strokes is required (only "
                                                  "--working-image-out can be written without them)"
                                                : "--scribbles FILE or --propose-strokes is required");
    }
    if (o.Images.empty()) throw EUsageError("no photograph given");
    if (o.Images.size() > 2) throw EUsageError("at most two photographs can be analysed together");
    // Comes last, so a missing photograph or a forbidden combination is reported before a bad
    // value.
    CheckSpecimenOptions(o.Specimen);
    return o;
}

// Takes exactly one plain argument, the manifest. A second is refused as soon as it is met, while
// a missing manifest or --out can show only after the loop.
TBatchOptions ParseBatchOptions(const std::vector<std::string>& args) {
    TBatchOptions o;
    TArgReader reader(args);
    bool out = false, manifest = false;
    while (!reader.Done()) {
        const std::string arg = reader.Next();
        if (!reader.IsOption()) {
            if (manifest) throw EUsageError("only one manifest can be given");
            o.Manifest = arg;
            manifest = true;
            continue;
        }
        if (ReadSpecimenOption(arg, reader, o.Specimen, o.Settings)) continue;
        if (arg == "--out") o.Out = reader.Value(), out = true;
        else if (arg == "--propose-strokes") reader.NoValue(), o.ProposeStrokes = true;
        else if (arg == "--report-out") o.ReportOut = reader.Value();
        else if (arg == "--locale-numbers") reader.NoValue(), o.LocaleNumbers = true;
        else if (arg == "--jobs") {
            const std::string text = reader.Value();
            const auto jobs = ParseDecimalInteger(text);
            // The result is tested for being empty before it is compared, so "four", "0" and "65"
            // all end in this message, while 1 and 64 pass.
            if (!jobs || *jobs < 1 || *jobs > 64) throw EUsageError("--jobs needs a number from 1 to 64, not \"" + text + "\"");
            o.Jobs = *jobs;
        } else {
            throw EUsageError("unknown option " + arg);
        }
    }
    if (!manifest) throw EUsageError("no manifest given");
    if (!out) throw EUsageError("--out FILE is required");
    CheckSpecimenOptions(o.Specimen);
    return o;
}

// Does not go through ReadSpecimenOption, so --gum, --cycles and the other specimen options are
// unknown here; only --settings and --colour-space are read again on their own. Each plain
// argument is a results table.
TCalibrateOptions ParseCalibrateOptions(const std::vector<std::string>& args) {
    TCalibrateOptions o;
    TArgReader reader(args);
    bool named = false;
    while (!reader.Done()) {
        const std::string arg = reader.Next();
        if (!reader.IsOption()) {
            o.Results.emplace_back(arg);
        } else if (arg == "--name") {
            o.Name = reader.Value();
            named = true;
        } else if (arg == "--channel") {
            const std::string text = reader.Value();
            const auto channel = ParseDecimalInteger(text);
            // Channels count from 0, so 2 is the last one and "3" is refused.
            if (!channel || *channel < 0 || *channel > 2)
                throw EUsageError(Format(StrRes::CalibrateChannelUsageFormat, {text}));
            o.Channel = *channel;
        } else if (arg == "--colour-space" || arg == "--color-space") {
            // The name becomes an index at once, whereas the other two parsers keep the text and
            // only check it. The exception is turned into EUsageError so that an unknown name
            // counts as a usage error.
            try {
                o.ColourSpace = ColourSpaceIndexOf(reader.Value());
            } catch (const std::invalid_argument& e) {
                throw EUsageError(e.what());
            }
        } else if (arg == "--settings") {
            o.Settings = reader.Value();
        } else if (arg == "--replace") {
            reader.NoValue();
            o.Replace = true;
        } else if (arg == "--dry-run") {
            reader.NoValue();
            o.DryRun = true;
        } else {
            throw EUsageError("unknown option " + arg);
        }
    }
    // One complaint at a time, in this order. The last check guarantees that Settings is there
    // unless it is a dry run, and RunCalibrateCommand relies on that when it dereferences it to
    // lock and save.
    if (o.Results.empty()) throw EUsageError(StrRes::CalibrateNoResultsUsage);
    if (!named) throw EUsageError(StrRes::CalibrateNoNameUsage);
    if (!o.Settings && !o.DryRun) throw EUsageError(StrRes::CalibrateNoSettingsUsage);
    return o;
}

// Returns kExitUsage so that a command can print and leave in one statement. The first line names
// the command and the complaint, the second points to that command's help.
int PrintUsageError(const char* command, const std::string& message) {
    std::cerr << "mixalys-cli " << command << ": " << message << "\nRun 'mixalys-cli " << command
              << " --help' for the options.\n";
    return kExitUsage;
}

std::filesystem::path SettingsFileOf(const std::optional<std::filesystem::path>& explicitFile,
                                     const std::filesystem::path& executable) {
    // An explicit name is returned untested; LoadSettings finds out whether the file is there.
    if (explicitFile) return *explicitFile;
    // The search starts from the name "mixalys" in the tool's own folder, not from the tool's own
    // name: for /opt/bin/mixalys-cli it is given /opt/bin/mixalys. The tool thereby looks for the
    // window's settings file.
    return LocateSettingsFile(executable.parent_path() / "mixalys").ReadFrom;
}

// A missing file is an error only when it was named with --settings, since the searched places may
// hold none; an unreadable one is an error in both cases. Both leave as std::runtime_error, which
// the batch command reports with the failure status.
TSettings LoadSettings(const std::optional<std::filesystem::path>& explicitFile, const std::filesystem::path& executable) {
    const std::filesystem::path path = SettingsFileOf(explicitFile, executable);
    TFileStore store;
    const TSettingsFileContent content = ReadSettingsFile(path, store);
    if (content.Result == TFileReadResult::Absent && explicitFile)
        throw std::runtime_error("\"" + path.string() + "\": no such settings file");
    // Unlike the window, which tells the user and goes on with the defaults:
    // a results file made from them would look like any other.
    if (content.Result == TFileReadResult::Failed)
        throw std::runtime_error("\"" + path.string() + "\": the settings file cannot be read: " + content.Reason +
                                 (explicitFile ? "" : " (name another with --settings)"));
    TSettings settings;
    // The values ReadSettings returns become notes on stderr and do not stop the command, unlike
    // the two errors above.
    for (const std::string& value : ReadSettings(content.Ini, settings))
        std::cerr << "mixalys-cli: note: " << Format(StrRes::SettingsValueNoteFormat, {path.string(), value}) << "\n";
    return settings;
}

}  // namespace mixalys::cli
