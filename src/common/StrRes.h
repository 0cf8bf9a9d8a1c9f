/*
 * Gives the window, the command-line tool and the reports their wording as compile-time constants,
 * so there is no state and no order of calls. Many texts work by composition: a clause without a
 * capital or full stop is filled into a frame that supplies the rest of the sentence, so the
 * wording on both sides has to fit. Gaps are filled by position, which makes the order of a
 * format's arguments part of its contract with the caller. Tabs part columns, bars part the halves
 * of hints and some file filters, and ampersands mark access keys.
 */
#pragma once
// The message table: every text and format that the user can see, in one
// place, exactly as the program shows it. Formats are filled with Format()
// (common/NumberFormat.h).

namespace mixalys::StrRes {

// Product
inline constexpr const char* ProductName = "Mixalys";

// Fixed lists
inline constexpr const char* ColourSpaceRGB = "RGB";
// Entry 1 of ColourSpaceNames points here, so ColourSpaceIndexOfName compares with this spelling:
// "normalised rgb" finds it, "normalized rgb" does not. Several messages below write the four
// names out, and a new spelling has to be carried into them by hand.
inline constexpr const char* ColourSpaceNormalisedRGB = "Normalised RGB";
inline constexpr const char* ColourSpaceHSI = "HSI";
// Being constexpr lets ColourSpaceNames be built from these pointers at compile time, and inline
// lets many source files include them as one object each. String literals live as long as the
// program, so callers free nothing. Comparing two of them with == compares addresses, not
// characters.
inline constexpr const char* ColourSpaceYCbCr = "YCbCr";
// GumNameReadAsNone quotes this spelling as plain text, so the two have to change together.
inline constexpr const char* None = "<none>";
// The plural does not follow the number. Radius 0 does not reach this format from
// ConstrictionItemTexts, which shows None for it.
inline constexpr const char* PixelsFormat = "%d pixels";
inline constexpr const char* AxesNone = "None";
inline constexpr const char* AxesBox = "Box";
inline constexpr const char* AxesTripod = "Tripod";
inline constexpr const char* AxesCross = "Cross";

// Settings and calibration
inline constexpr const char* GenericGumName = "Generic";
inline constexpr const char* CouldNotSaveSettings = "Could not save configuration settings.";
// Follows CouldNotSaveSettings on a line of its own: the file, then why.
inline constexpr const char* SettingsFileReasonFormat = "\"%s\": %s";
// The settings file, then why it cannot be read.
inline constexpr const char* SettingsUnreadableFormat =
    "The settings file \"%s\" cannot be read: %s.\n\n"
    "The default settings are used instead. The file is left as it is: "
    "nothing will be written over it when Mixalys closes.";
inline constexpr const char* SettingsNotTextFormat = "it is not a text file (line %d holds a control character)";
inline constexpr const char* IsAFolder = "it is a folder, not a file";
// The window's --help: where the settings file is; then the file read now
// and the file written on close.
inline constexpr const char* WindowSettingsHelpFormat =
    "Options and calibration gums are kept in a settings file: mixalys.INI beside the program when there\n"
    "is one, otherwise the user's own, $XDG_CONFIG_HOME/mixalys/mixalys.INI (~/.config/mixalys/mixalys.INI\n"
    "when XDG_CONFIG_HOME is not set), which the first close creates. While there is none, a mixalys.INI\n"
    "in the current folder is read, and the settings are saved to the user's own file.\n"
    "Settings read from: %s\n"
    "Settings saved to: %s";

// Image loading
inline constexpr const char* ImageSizeFormat = "Pixels: %d x %d - %s - %s";
// The limit of two is written as a word here and in ImageBeyondTwoNotOpened, so a different limit
// means changing both.
inline constexpr const char* OpenDialogTitle = "Select one or two image files";
// One description and one list of patterns, parted by a bar. The extensions stand in both halves,
// once to be read and once to be matched; a new one also belongs in OpenFilterTypes and
// UnknownImageType.
inline constexpr const char* OpenFilterAll =
    "All (*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff;*.heic;*.heif)|*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff;*.heic;*.heif";
// Five pairs of description and patterns. The first literal ends with a bar because the second
// continues the list; without it "*.png" and "TIFF files" would run into one field. There is no
// bar at either end, so joining this to another filter needs one in between.
inline constexpr const char* OpenFilterTypes =
    "JPEG Image files (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmap files (*.bmp)|*.bmp|PNG files (*.png)|*.png|"
    "TIFF files (*.tif, *.tiff)|*.tif;*.tiff|HEIF files (*.heic, *.heif)|*.heic;*.heif";
inline constexpr const char* OpenFilterAnyFile = "All files (*.*)|*.*";
inline constexpr const char* CouldNotLoadTiff = "Could not load Tiff file";
// Starts in lower case so that it can follow a file's name, as in ImageFileErrorFormat: "a.gif":
// not a picture type that can be opened.
inline constexpr const char* UnknownImageType =
    "not a picture type that can be opened (.bmp, .png, .jpg, .jpeg, .tif, .tiff, .heic, .heif)";
// Chosen files the open command did not use: a line per file, its name and
// why (ImageFileErrorFormat).
inline constexpr const char* FilesNotUsedFormat = "These files could not be used:\n%s";
// An image file that cannot be used: the file's name, then the problem.
inline constexpr const char* ImageFileErrorFormat = "\"%s\": %s";
// The gap takes the cause, not the file's name: with NotARegularFile it reads "Cannot open the
// file: it is not a regular file".
inline constexpr const char* CannotOpenImageFormat = "Cannot open the file: %s";
// Width and height, then the limit on their product. 60000 x 60000 is 3600000000 pixels, more than
// a signed 32-bit integer holds, so a check against the limit needs a wider type.
inline constexpr const char* ImageTooLargeFormat = "The image is too large: %d x %d pixels (at most %d pixels can be loaded)";
// The size is that of the composition. Side by side the widths add up: two photographs of 6000 x
// 4000 make 12000 x 4000, so two that pass singly can fail together.
inline constexpr const char* ComposedImageTooLargeFormat =
    "The two images side by side would be too large: %d x %d pixels (at most %d pixels can be loaded)";
// The advice quotes ActionRescaleImageCaption word for word, so renaming that command means
// changing this text too.
inline constexpr const char* WorkingImageTooLargeFormat =
    "The working picture would be too large: %d x %d pixels (at most %d pixels can be analysed). "
    "Turn on \"Rescale Image on Loading\" to open it.";
inline constexpr const char* ImageFileTooLargeFormat = "The file is too large to hold an image that can be opened: %d bytes";
// Both sides are shown because one of them being 0 is enough: 0 x 480 has no pixels.
inline constexpr const char* ImageEmptyFormat = "The image has no pixels: %d x %d";
inline constexpr const char* JpegCmykNotSupported =
    "CMYK JPEG images are not supported: convert the photograph to RGB first";
// The gap takes the limit, not the number of scans found. Each scan of a progressive JPEG goes
// over the picture again, so decoding time grows with their number even when file and picture are
// small, which a limit on pixels does not bound.
inline constexpr const char* JpegTooManyScansFormat =
    "The progressive JPEG file holds more than %d scans; photographs have about ten. It cannot be opened";
inline constexpr const char* NotARegularFile = "it is not a regular file";
// Promised bytes first, held bytes second: 5000 and 1200 read "the header promises 5000 bytes, the
// file holds 1200". Swapped numbers would format just as well and say the opposite.
inline constexpr const char* BmpTruncatedFormat = "Truncated BMP file: the header promises %d bytes, the file holds %d";
inline constexpr const char* ImageFileEmpty = "the file is empty";
// Kept apart from ImageFileEmpty: a file of 0 bytes has no beginning to judge, while this one
// holds data but ends too early.
inline constexpr const char* ImageFileCutShort = "the file is cut short";
inline constexpr const char* CannotReadImageFormat = "Cannot read the file: %s";
// The cause lies in the program's own make-up and not in the file, so another BMP file would meet
// the same message.
inline constexpr const char* BmpReaderMissing =
    "BMP files cannot be read: the part of the program that reads them is not available";
// A third and further chosen file: only two photographs are composed.
inline constexpr const char* ImageBeyondTwoNotOpened = "not opened: at most two photographs are placed side by side";

// Segmentation
inline constexpr const char* CalibrationSpaceChangeFormat =
    "Calibration data uses [%s] colour space.\r\nSelected Colour Space will be changed to match the calibration gum.";

// Results
inline constexpr const char* ResultImageFilesFormat = "Image Files\t%s\t%s";
// The tab parts label and value, so the line falls into two columns when it is pasted into a
// spreadsheet. A tab inside the label would shift the value by one column.
inline constexpr const char* ResultColourSpaceFormat = "Colour Space\t%s";
inline constexpr const char* ResultNumberOfPixelsFormat = "Number of Pixels\t%d";
inline constexpr const char* ResultChewingCyclesFormat = "Specimen Chewing Cycles\t%d";
// The channel, then the value to five decimals: 0 and 0.123456 give "Ch 0 Average", a tab and
// "0.12346". MeasureChannelAverageFormat repeats the label without the value, so the two labels
// change together.
inline constexpr const char* ResultChannelAverageFormat = "Ch %d Average\t%.5f";
inline constexpr const char* ResultChannelStDevFormat = "Ch %d St. Dev.\t%.5f";
inline constexpr const char* ResultReferenceFormat = "Using [%s] as reference (channel %d):";
// Takes the cycles before the value, just as ResultStDevSpreadFormat does, so exchanging the two
// formats would compile and label each figure as the other.
inline constexpr const char* ResultNormalStDevFormat = "Normal St. Dev. for %d cycles\t%.5f";
inline constexpr const char* ResultStDevSpreadFormat = "St. Dev. for %d cycles\t%.5f";
// Three decimals here, in GraphZScoreFormat and in GraphOffScaleZFormat: 1.23456 reads 1.235 in
// the text and on the graph. Changing one alone would make one result look like two.
inline constexpr const char* ResultZScoreFormat = "Z score\t%.3f";
// No precision is given, which by printf's rules means six digits after the point: 1234.5 becomes
// 1.234500e+03.
inline constexpr const char* ScientificFormat = "%e";

// The measures table: its columns, its rows, and the equivalent cycles
// outside the calibration points (the end's count).
inline constexpr const char* MeasuresColumnMeasure = "Measure";
inline constexpr const char* MeasuresColumnSpecimen = "Specimen";
inline constexpr const char* MeasuresColumnSide1 = "Side 1";
inline constexpr const char* MeasuresColumnSide2 = "Side 2";
// The mean of two sides' figures is not the figure of all their pixels together. Sides of 1, 1 and
// 3, 3 each have a spread of 0, and so has their mean, but the four values together have a
// population deviation of 1.
inline constexpr const char* MeasuresColumnMeanOfSides = "Mean of sides";
inline constexpr const char* MeasurePixels = "Number of Pixels";
// The values go into other cells of the table, so there is no tab and the channel is the one
// argument.
inline constexpr const char* MeasureChannelAverageFormat = "Ch %d Average";
inline constexpr const char* MeasureChannelStDevFormat = "Ch %d St. Dev.";
// The escape keeps the degree sign independent of the source file's encoding. In a UTF-8 build the
// sign takes two bytes, so the text is one byte longer than its number of characters.
inline constexpr const char* MeasureHueMean = "Mean Hue (\u00b0)";
inline constexpr const char* MeasureVoh = "VOH";
inline constexpr const char* MeasureSdHue = "SDHue (\u00b0)";
inline constexpr const char* MeasureEquivalentCycles = "Equivalent Cycles";
inline constexpr const char* MeasureMixingRatio = "Mixing Ratio";
// The gap takes text, so the count is formatted beforehand. With points from 5 to 50 cycles this
// gives "< 5", and MeasureAboveFormat gives "> 50". Such a cell no longer holds a plain number.
inline constexpr const char* MeasureBelowFormat = "< %s";
inline constexpr const char* MeasureAboveFormat = "> %s";

// Why there are no equivalent cycles (notes beside the measures): the
// format, then one of the reasons (or a calibration reason below).
inline constexpr const char* NoEquivalentCyclesFormat = "no equivalent cycles: %s";
// One point gives no pair to work between. Points at 0 cycles do not count: of 0, 10 and 20 two
// remain, of 0 and 10 just one, which brings this reason.
inline constexpr const char* EquivalentTooFewPointsFormat =
    "the calibration gum [%s] has fewer than two points of more than 0 cycles";
inline constexpr const char* EquivalentNotMonotoneFormat =
    "the expected spreads of the calibration gum [%s] neither fall nor rise steadily with the cycles";

// Why a calibration gum gives no z score (notes of the command-line tool)
inline constexpr const char* CalibrationNoPointsFormat = "the calibration gum [%s] has no calibration points";
inline constexpr const char* CalibrationUnevenFormat = "the calibration points of [%s] are incomplete";
// The gum's name, then the channel as the gum gives it, so a 3 or a -1 is shown unchanged.
// GumBadChannelFormat says the same without the name, for the checks before saving.
inline constexpr const char* CalibrationBadChannelFormat =
    "the calibration gum [%s] names channel %d, but only the channels 0, 1 and 2 exist";
// The gum, the cycles asked for, then the lowest and highest cycles of its points: 60 cycles and
// points from 10 to 50 give "no values for 60 chewing cycles (its points cover 10 to 50)".
inline constexpr const char* CalibrationCyclesOutsideFormat =
    "the calibration gum [%s] has no values for %d chewing cycles (its points cover %d to %d)";

// Calibration gums: the checks before saving, as clauses (a point is
// numbered from 1).
inline constexpr const char* GumNoName = "the gum has no name";
// INI readers commonly trim blanks and end an entry at the line break, so " A" could come back as
// "A" and no longer be the name that was saved.
inline constexpr const char* GumNameNotKept =
    "the name begins or ends with a blank or holds a line break, which the settings file cannot keep";
// A missing colour space has its own text because GumUnknownSpaceFormat would quote an empty name
// as a bare pair of quotes.
inline constexpr const char* GumNoSpace = "no colour space is named (RGB, Normalised RGB, HSI or YCbCr)";
inline constexpr const char* GumUnknownSpaceFormat =
    "the colour space \"%s\" is not one the program knows (RGB, Normalised RGB, HSI or YCbCr)";
inline constexpr const char* GumBadChannelFormat = "the reference channel is %d; only the channels 0, 1 and 2 exist";
// The gap takes the number of points present. The z score works from a pair of points around the
// specimen's cycles, and a single point makes no pair.
inline constexpr const char* GumTooFewPointsFormat = "the gum has %d points; a z score needs at least two";
// The point's number, its cycles, then the cycles of the point before it: 10, 30, 20 gives "point
// 3, at 20 cycles, follows 30 cycles". A zero-based index therefore needs 1 added before it goes
// in.
inline constexpr const char* GumOutOfOrderFormat =
    "the points are not in increasing order of chewing cycles (point %d, at %d cycles, follows %d cycles): "
    "sort them";
// The cycles first, the number of points second: "20 chewing cycles are given by 2 points".
// Swapped, the sentence would still read well and be wrong.
inline constexpr const char* GumRepeatedCyclesFormat = "%d chewing cycles are given by %d points";
// The value goes in as text, so even an entry that is no ordinary number can be shown.
// GumBadStDevFormat takes its arguments in the same order.
inline constexpr const char* GumBadSpreadFormat = "point %d: the expected spread %s is not a positive number";
// A deviation of 0 is refused too, since the z score divides by it. CohortOneSpecimenFormat and
// CohortSameSpreadsFormat put the cause behind this text.
inline constexpr const char* GumBadStDevFormat = "point %d: the standard deviation %s is not a positive number";
// Warnings, which do not stop saving.
inline constexpr const char* GumSpreadsRiseFormat =
    "the expected spread does not fall from %d to %d chewing cycles (%s, then %s)";
// This warns and does not refuse, so the second gum can stay in the file although a lookup by its
// name stops at the first.
inline constexpr const char* GumSameNameFormat =
    "another gum is named \"%s\" too; the calibration box and --gum find the first";
// Saving the gums into the settings file.
inline constexpr const char* GumsNotSaved = "The calibration gums could not be saved.";
// The file, then a clause without a full stop, which the text adds: IsAFolder gives "cannot be
// read: it is a folder, not a file. Its calibration gums cannot be edited."
inline constexpr const char* GumsFileUnreadableFormat =
    "The settings file \"%s\" cannot be read: %s. Its calibration gums cannot be edited.";
// Writing the gums as they were opened could drop what another program has put into the file
// since, so the save stops and the user has to open them again.
inline constexpr const char* GumsFileChangedFormat =
    "Nothing was saved: the settings file \"%s\" has changed since its calibration gums were opened. "
    "Open them again to see the changes.";
// The measure is whether the gum shown equals the gum that would be read back; a text that would
// change on its way through the file is refused before it is written. The name comes first, the
// reason goes into the brackets.
inline constexpr const char* GumRefusedFormat =
    "Nothing was saved: the calibration gum \"%s\" would not be read back as it is shown (%s).";

// Building a gum from the results of a reference cohort. Refusals and notes
// are clauses; a table is named by its file.
inline constexpr const char* ResultsNoTables = "no results table was given";
inline constexpr const char* ResultsTableErrorFormat = "\"%s\": %s";
// Without a header no column can be found by name. ResultsColumnMissingFormat is for a header that
// was read but lacks a name.
inline constexpr const char* ResultsTableEmptyFormat = "\"%s\" holds no header row";
inline constexpr const char* ResultsColumnMissingFormat = "\"%s\" has no column \"%s\"";
// One spread column is enough to pass, as the text says none of the three. The names are fixed
// text and have to match those in the results tables.
inline constexpr const char* ResultsSpreadColumnsMissingFormat =
    "\"%s\" has none of the columns \"ch0_stdev\", \"ch1_stdev\" and \"ch2_stdev\"";
// The user can still go on by choosing the space. ResultsNoKnownSpace is another case: no row
// gives a name the program knows.
inline constexpr const char* ResultsNoSpaceColumnFormat =
    "\"%s\" has no column \"colour_space\": choose the colour space of its specimens";
inline constexpr const char* ResultsNoKnownSpace = "no row of the results names a colour space the program knows";
// The gap takes a ready-made list, for which ResultsSpaceCountFormat gives entries such as "HSI:
// 3". Channel 0 is red in RGB and hue in HSI, so spreads of different spaces cannot be pooled.
inline constexpr const char* ResultsSeveralSpacesFormat =
    "the results hold specimens of several colour spaces (%s): choose one";
inline constexpr const char* ResultsSpaceCountFormat = "%s: %d";
// The choice weighs the variation between cycles counts against that within them. A single count
// leaves nothing to compare between, and counts with one specimen each have no variation within,
// hence the two conditions in the brackets.
inline constexpr const char* ResultsNoChannel =
    "the reference channel cannot be chosen from these results (that needs two cycles counts or more and a count "
    "of two specimens or more): choose one";
// The colour space, the channel, then the rows read. The last number tells an empty table, "(0
// rows read)", from one whose rows were all unsuitable, "(40 rows read)".
inline constexpr const char* ResultsNoRowsFormat =
    "no row holds a specimen in %s with its chewing cycles and a channel %d spread (%d rows read)";
// The count stands after a colon at the end, so the text needs no singular or plural: "left out:
// 1" and "left out: 7" both read well.
inline constexpr const char* ResultsFailedRowsFormat = "rows with the status \"error\" left out: %d";
inline constexpr const char* ResultsOtherSpaceRowsFormat = "rows of another colour space than %s left out: %d";
inline constexpr const char* ResultsNotNumericRowsFormat =
    "rows whose chewing cycles or channel %d spread is not a number left out: %d";
// The cycles, then the specimens there: 10 and 2 give "at 10 chewing cycles the number of
// specimens is only 2". The 3 is fixed text and has to follow the limit in the code that shows
// this.
inline constexpr const char* ResultsFewSpecimensFormat =
    "at %d chewing cycles the number of specimens is only %d (fewer than 3)";

// What the builder shows: the channels' separation and the points, as tables
// whose columns are separated by tabs.
inline constexpr const char* CohortChannelColumns = "Channel\tSpecimens\tBetween\tWithin\tRatio";
// Four headings parted by three tabs; a row with another number of fields would slip against them.
// GumPointColumns lacks the Specimens column, because a gum's point is three numbers: cycles,
// expected spread and standard deviation.
inline constexpr const char* CohortPointColumns = "Cycles\tSpecimens\tExpected Spread\tSt. Dev.";
inline constexpr const char* CohortSpaceFormat = "Colour Space\t%s";
// Begins like CohortChannelGivenFormat and adds the reason. For a channel that the user gave, the
// brackets would claim a comparison that did not decide it.
inline constexpr const char* CohortChannelChosenFormat =
    "Reference Channel\t%d (its spread varies most between the cycles counts against within them)";
inline constexpr const char* CohortChannelGivenFormat = "Reference Channel\t%d";
// The command-line tool's calibrate command.
inline constexpr const char* CalibrateNoResultsUsage = "no results table given";
inline constexpr const char* CalibrateNoNameUsage = "--name NAME is required";
inline constexpr const char* CalibrateNoSettingsUsage = "--settings FILE is required (or --dry-run)";
// The option's value goes in as text, so that input which is no number at all can be quoted back.
inline constexpr const char* CalibrateChannelUsageFormat = "--channel needs 0, 1 or 2, not \"%s\"";
inline constexpr const char* CalibrateResultsRole = "the results table";
inline constexpr const char* CalibrateNoSuchFileFormat = "\"%s\": no such file";
inline constexpr const char* CalibrateUnreadableFormat = "\"%s\": %s";
// The file first, the gum's name second; CalibrateSavedFormat has the name first and the file
// last. Both are texts, so a swap would go unnoticed by the compiler.
inline constexpr const char* CalibrateNameTakenFormat =
    "the settings file \"%s\" has a gum named \"%s\" already: give --replace to replace it, or another --name";
// The second gap fits the clauses of the gum checks: with GumNoSpace it reads "cannot be saved: no
// colour space is named".
inline constexpr const char* CalibrateRefusedFormat = "the gum \"%s\" cannot be saved: %s";
inline constexpr const char* CalibrateSavedFormat = "Saved the gum \"%s\" as [%s] in \"%s\"";

// Whether a command may run, as clauses: the command-line tool prints them
// after its name, the window as sentences (AsSentence).
inline constexpr const char* NoPictureToCalculate = "there is no picture to calculate: open one first";
// Kept apart from ChewingCyclesInvalidFormat, which would quote an empty entry as "". A typed 0 is
// a valid count and is not the same as missing.
inline constexpr const char* ChewingCyclesMissing = "the specimen's chewing cycles are missing: type them in";
inline constexpr const char* ChewingCyclesInvalidFormat =
    "the chewing cycles must be a whole number of 0 or more, not \"%s\"";
// The brackets take one of the three clauses below: with gum strokes alone it is "there is no
// stroke on the background". Both kinds are needed because the specimen is learnt from examples of
// each.
inline constexpr const char* StrokesNeededFormat =
    "paint at least one stroke on the gum and one on the background (%s)";
// Has to be tested before the two texts below; otherwise a picture without strokes would be
// reported as lacking just one kind.
inline constexpr const char* StrokesMissingAll = "there are no strokes";
inline constexpr const char* StrokesMissingGum = "there is no stroke on the gum";
inline constexpr const char* StrokesMissingBackground = "there is no stroke on the background";
// The same rule for a scribble file the command-line tool reads: its name, then what it lacks.
inline constexpr const char* ScribbleFileStrokesMissingFormat =
    "%s: the scribble file has %s; the specimen is learnt from at least one stroke of each kind";
// Completes "the scribble file has ...", so this text and the two after it begin with "no". The
// StrokesMissing clauses begin with "there" and cannot stand in for them.
inline constexpr const char* ScribbleFileNoStrokes = "no strokes at all";
// The red, green and blue values are given so that a file made in another program can be put
// right. They are plain text here and have to follow the colour that the scribble reader looks
// for.
inline constexpr const char* ScribbleFileNoGumStroke = "no gum stroke (opaque yellow, 255, 255, 0)";
inline constexpr const char* ScribbleFileNoBackgroundStroke = "no background stroke (opaque red, 255, 0, 0)";
// For a specimen that was empty without the constriction being to blame.
// NoSpecimenConstrictedFormat opens with the same words but adds a remedy that would not help
// here.
inline constexpr const char* NoSpecimenFound = "no specimen pixels were found";
inline constexpr const char* NoSpecimenConstrictedFormat =
    "no specimen pixels were found: the foreground constriction of %d pixels removed every one of them; "
    "choose a smaller one";
// Proposed strokes that were not proposed, and why; %s is one of the
// places below.
inline constexpr const char* ProposalNothingStandsOutFormat =
    "no strokes were proposed: nothing in %s stands out clearly from the background";
// The place is the subject of the sentence here, "the left photograph shows several objects",
// which works because all three places are singular.
inline constexpr const char* ProposalSeveralObjectsFormat =
    "no strokes were proposed: %s shows several objects that could each be the specimen";
inline constexpr const char* ProposalTooSmallFormat =
    "no strokes were proposed: the specimen found in %s is too small to paint strokes on it safely";
inline constexpr const char* ProposalNoPicture = "no strokes were proposed: there is no picture; open one first";
// The three places begin with an article in lower case because they land inside a sentence:
// "nothing in the picture stands out clearly".
inline constexpr const char* ProposalPlacePicture = "the picture";
inline constexpr const char* ProposalPlaceLeft = "the left photograph";
inline constexpr const char* ProposalPlaceRight = "the right photograph";
// Goes into NothingSentFormat or NothingSavedFormat: "Nothing was sent, as there are no results
// yet: Calculate first." The frame brings the full stop, so the clause must not end with one.
inline constexpr const char* ResultsNone = "there are no results yet: Calculate first";
// Here the picture itself is another one; in ResultsOfOtherInputs the strokes or options have
// moved on.
inline constexpr const char* ResultsOfOtherPicture =
    "the results do not belong to the picture on screen: Calculate first";
inline constexpr const char* ResultsOfOtherInputs =
    "the strokes or options have changed since the last Calculate: Calculate again";
// A command that did not run, and why (one of the clauses above).
inline constexpr const char* NothingSentFormat = "Nothing was sent, as %s.";
inline constexpr const char* NothingSavedFormat = "Nothing was saved, as %s.";
// Sending the same results a second time is asked about: a second click
// would put the specimen twice into the study's table.
inline constexpr const char* ResultsSentAlready = "These results were sent to the spreadsheet already. Send them again?";
inline constexpr const char* ButtonSendAgain = "Send Again";
inline constexpr const char* ButtonCancel = "Cancel";
inline constexpr const char* TitleQuestion = "Question";
// The status bar while the results shown are not those of the picture and
// options on screen.
inline constexpr const char* StatusResultsOfPreviousPicture =
    "The results shown are those of the previous picture: Calculate to measure this one.";
// Says what ResultsOfOtherInputs says, but as a whole sentence, since the status bar puts no frame
// around it.
inline constexpr const char* StatusResultsOfOtherInputs =
    "The results shown were calculated before the strokes or options last changed: Calculate again.";
// Why the selected gum gives no z score, or an infinite one (see below).
inline constexpr const char* NoZScoreFormat = "no z score: %s";
// Names the z score itself, so behind NoZScoreFormat it would be said twice. The deviation is the
// divisor: a difference of 0.05 over a spread of 0 has no finite result.
inline constexpr const char* CalibrationZeroSpreadFormat =
    "the z score is not finite: the spread of [%s] at %d chewing cycles is 0";
// The first neighbouring pair that encloses the cycles is taken. With points at 10, 40, 20 and 30
// and 25 cycles asked for, that is 10 and 40, although 20 and 30 lie closer.
inline constexpr const char* CalibrationOutOfOrderFormat =
    "the points of [%s] are not in increasing order of chewing cycles; the z score uses the first pair of points "
    "around %d cycles";

// Results graph
inline constexpr const char* GraphNoCalibrationData = "No Calibration Data";
inline constexpr const char* GraphZScoreFormat = "Z score: %.3f";
// Beside a marker drawn at the graph's edge because its place lies beyond
// it: the z score, the chewing cycles, the standard deviation.
inline constexpr const char* GraphOffScaleZFormat = "%.3f";
// Cycles are whole numbers and get no decimals, while GraphOffScaleValueFormat keeps the five
// decimals of ResultStDevSpreadFormat, so the figure beside a marker agrees with the results text.
inline constexpr const char* GraphOffScaleCyclesFormat = "%d";
inline constexpr const char* GraphOffScaleValueFormat = "%.5f";
// The graph needs a width in cycles: two points both at 20 span 0, which cannot be scaled to the
// drawing.
inline constexpr const char* GumGraphNoPoints = "Two points of different cycles are needed";
inline constexpr const char* GumGraphCyclesFormat = "%d";
inline constexpr const char* GraphTypeCaption = "Graph Type:";
inline constexpr const char* GraphTypeFullCycleRange = "Full Cycle Range";
// Belongs to gtGaussCurve, value 1, and the text above to gtFullCycleRange, value 0. The item's
// index in the radio group is the type's value, so the items have to keep this order.
inline constexpr const char* GraphTypeGaussCurve = "Gauss Curve";

// Export
inline constexpr const char* NoImageLoaded = "Cannot write the data to file: no image is loaded.";
inline constexpr const char* CouldNotWriteFileFormat = "Could not write the data to file: %s";
// Three whole numbers parted by tabs, without a line end, which the caller has to add.
inline constexpr const char* RGBLineFormat = "%d\t%d\t%d";
// Description and patterns are parted by a bar, as in OpenFilterAll. StudyFileFilter has its
// patterns in round brackets and ";;" between entries, so the two forms need different handling.
inline constexpr const char* SaveTextFilter = "Text files|*.txt|All files|*.*";
inline constexpr const char* SavePngFilter = "PNG files (*.png)|*.png";
inline constexpr const char* ExcelNotFound = "Excel could not be found on this computer.";

// OpenGL layer
inline constexpr const char* GLActiveContextsCannotBeDeleted = "Active contexts cannot be deleted.";
// A rendering context can be current in one thread at a time, so the thread that holds it has to
// release it before another can delete it.
inline constexpr const char* GLContextStillInUse = "Cannot delete rendering context. It is still in use by another thread.";
inline constexpr const char* GLContextActiveInOtherThread = "Rendering context already active in another thread.";
// On Windows a DC is the device context drawn to and an RC the OpenGL rendering context.
// wglMakeCurrent takes them together and needs the DC to have the pixel format the RC was made
// for.
inline constexpr const char* GLIncoherentPair = "Incoherent DC/RC pair.";
inline constexpr const char* GLDCMustNotBeZero = "DC must not be 0";
inline constexpr const char* GLRCMustNotBeZero = "RC must not be 0";
// Activations and deactivations have to come in pairs; this is for a deactivation that has no
// activation left to match it.
inline constexpr const char* GLUnbalancedDeactivation = "Unbalanced deactivation.";
inline constexpr const char* GLDeleteContextFailed = "wglDeleteContext failed";
inline constexpr const char* GLMakeCurrentFailed = "wglMakeCurrent failed";

// Window: message boxes, the About box, accessible names and the program's options
inline constexpr const char* TitleError = "Error";
inline constexpr const char* TitleInformation = "Information";
inline constexpr const char* ButtonClose = "Close";
inline constexpr const char* ButtonOK = "OK";
// The gap takes the version alone. The product's name is written out here instead of coming from
// ProductName, so a new name has to be changed in both.
inline constexpr const char* AboutNoticeFormat =
    "Mixalys %s: the two-colour chewing-gum mixing test.\n"
    "Made by the Mixalys developers for dental research and clinics.";
// Accessible names are what a screen reader speaks for a control, so they are plain names without
// ampersands, colons or hint bars.
inline constexpr const char* AccessibleImageView = "Image View";
inline constexpr const char* AccessibleThumbnail = "Thumbnail";
inline constexpr const char* AccessibleResultsGraph = "Results Graph";
inline constexpr const char* AccessibleResults = "Results";
inline constexpr const char* AccessiblePointSize = "Point Size";
inline constexpr const char* AccessibleAxes = "Axes";
inline constexpr const char* AccessiblePlot = "Colour Plot";
inline constexpr const char* AccessibleHorizontalScroll = "Scroll Horizontally";
inline constexpr const char* AccessibleVerticalScroll = "Scroll Vertically";
inline constexpr const char* AccessiblePreview = "Preview";
inline constexpr const char* AccessibleGraphNotes = "Notes on the Results Graph";
inline constexpr const char* AccessibleTabs = "Pages";

// Window: tabs, labels, buttons
inline constexpr const char* TabImage = "Image";
inline constexpr const char* TabPlot = "Plot";
inline constexpr const char* TabMeasures = "Measures";
// The bar parts a short hint from a longer text. Where there is no bar, as in ActionAboutHint, one
// text has to serve for both.
inline constexpr const char* CopyMeasuresHint = "Copy|Copy the measures to the Clipboard as a table.";
inline constexpr const char* AccessibleMeasures = "Measures";
inline constexpr const char* MeasuresEmpty = "The measures appear here after Calculate.";
// The colon is part of the text, so a layout must not add its own. The report's labels further
// down have none.
inline constexpr const char* LabelColourSpace = "Colour Space:";
inline constexpr const char* LabelCalibrationGum = "Calibration Gum:";
inline constexpr const char* LabelConstriction = "Foreground Constriction:";
inline constexpr const char* LabelChewingCycles = "Specimen Chewing Cycles:";
inline constexpr const char* ButtonCopy = "Copy";
inline constexpr const char* ButtonSendToExcel = "Send to Excel";
inline constexpr const char* ButtonCalcAndSend = "Calculate and Send to Excel";
inline constexpr const char* SmoothPoints = "Smooth Points";
// Starts with a bar, so the short half is empty and just the longer text has words. It describes
// the mouse and its modifier keys in plain text and has to follow the code that handles them.
inline constexpr const char* ImageViewHint =
    "|[Mouse drag]: Foreground Scribble, [+Shift]: Background Scribble, [+Ctrl]: Erase Scribble.";

// Window: menus
inline constexpr const char* MenuFile = "File";
// The menu titles hold no ampersand, unlike the buttons of the gum dialog, so an access key would
// have to be put in here or added by the code that builds the menu.
inline constexpr const char* MenuEdit = "Edit";
inline constexpr const char* MenuCalculate = "Calculate";
inline constexpr const char* MenuOptions = "Options";
inline constexpr const char* MenuHelp = "Help";

// Window: commands (caption, hint)
inline constexpr const char* ActionExitCaption = "Exit";
inline constexpr const char* ActionExitHint = "Exit|Exit.";
// The three dots tell that the command asks for something before it acts. EmptyViewText quotes
// this caption in full and has to follow it.
inline constexpr const char* ActionOpenImageCaption = "Open Images...";
inline constexpr const char* ActionOpenImageHint = "Open Images|Open one or two images.";
inline constexpr const char* ActionAboutCaption = "About";
inline constexpr const char* ActionAboutHint = "About Mixalys";
inline constexpr const char* ActionAnaglyphCaption = "3D";
// Ends with a bar, the reverse of ImageViewHint: the short half has words and the longer one is
// empty.
inline constexpr const char* ActionAnaglyphHint = "View with 3D Glasses|";
inline constexpr const char* ActionZoomInCaption = "Zoom In";
inline constexpr const char* ActionZoomInHint = "Zoom In|Zoom In.";
inline constexpr const char* ActionZoomOutCaption = "Zoom Out";
inline constexpr const char* ActionZoomOutHint = "Zoom Out|Zoom Out.";
inline constexpr const char* ActionZoomFitCaption = "Fit All";
inline constexpr const char* ActionZoomFitHint = "Best Fit|Zoom to Best Fit.";
inline constexpr const char* ActionRescaleImageCaption = "Rescale Image on Loading";
// The 1000 stands twice as plain text for RescaleSize; a new value there has to be written here by
// hand.
inline constexpr const char* ActionRescaleImageHint =
    "Rescale Image to 1000px|Rescales image to a maximum size of 1000 pixels on loading.";
inline constexpr const char* ActionThresholdThumbCaption = "Show Threshold in Thumbnail";
// The longer half names both states of the switch, since with it off the thumbnail still shows
// something: the membership function.
inline constexpr const char* ActionThresholdThumbHint =
    "Show Threshold in Thumbnail|Show thresholded image in thumbnail, otherwise show membership function.";
inline constexpr const char* ActionExportFullPathCaption = "Show Full Path in Results";
inline constexpr const char* ActionExportFullPathHint = "Show and export full path of image file.";
inline constexpr const char* ActionClearBackCaption = "Clear Background";
inline constexpr const char* ActionClearBackHint = "Clear Background|Clear Background Scribbles.";
inline constexpr const char* ActionClearAllCaption = "Clear All";
inline constexpr const char* ActionClearAllHint = "Clear All|Clear all Scribbles.";
// Foreground here is what the clauses about strokes call the gum, so this command clears the
// strokes that StrokesMissingGum asks for.
inline constexpr const char* ActionClearForeCaption = "Clear Foreground";
inline constexpr const char* ActionClearForeHint = "Clear Foreground|Clear Foreground Scribbles.";
// Neither this command nor Calculate has a hint constant, so code that pairs captions with hints
// has to allow for a caption alone.
inline constexpr const char* ActionBorderColorCaption = "Border Colour...";
inline constexpr const char* ActionCalculateCaption = "Calculate";
inline constexpr const char* ActionSaveRGBCaption = "Save RGB values...";
inline constexpr const char* ActionSaveRGBHint = "Save RGB values|Save RGB values of foreground pixels to a file.";
inline constexpr const char* ActionSavePNGCaption = "Save Masked Image...";
// Transparent pixels need an alpha channel, which PNG has and JPEG has not; SavePngFilter is the
// matching filter.
inline constexpr const char* ActionSavePNGHint = "Save Masked Image|Save the image with background pixels set to transparent.";
inline constexpr const char* CopyHint = "Copy|Copy all text to Clipboard.";
inline constexpr const char* SendToExcelHint = "Send to Excel|Send to Excel in one Row.";
inline constexpr const char* PointSizeHint = "Point Size|Point Size.";

// Window: the calibration gum editor (Options > "Calibration Gums...")
inline constexpr const char* ActionCalibrationGumsCaption = "Calibration Gums...";
inline constexpr const char* ActionCalibrationGumsHint =
    "Calibration Gums|Edit the calibration gums of the settings file, or build one from a reference cohort's "
    "results.";
// Follows from the promise in SettingsUnreadableFormat that nothing will be written over the file:
// saving gums would write into it.
inline constexpr const char* GumsSettingsKept =
    "The calibration gums cannot be edited: the settings file could not be read when Mixalys started, and it is "
    "kept as it is.";
inline constexpr const char* GumsDialogTitle = "Calibration Gums";
// The ampersand makes the next letter the access key, here Alt+G, and is not shown itself. A real
// ampersand in such a text has to be doubled.
inline constexpr const char* LabelGums = "&Gums:";
inline constexpr const char* ButtonAddGum = "&Add";
// The key is U because D is taken by Delete in the same dialog.
inline constexpr const char* ButtonDuplicateGum = "D&uplicate";
inline constexpr const char* ButtonRenameGum = "&Rename";
inline constexpr const char* ButtonDeleteGum = "&Delete";
inline constexpr const char* ButtonBuildGum = "&Build from Results...";
inline constexpr const char* LabelGumName = "&Name:";
inline constexpr const char* LabelGumSpace = "Colour &Space:";
inline constexpr const char* LabelGumChannel = "Reference C&hannel:";
inline constexpr const char* LabelGumPoints = "&Points:";
inline constexpr const char* LabelGumChecks = "Chec&ks:";
// The order is that of a gum's line in the settings file: cycles, expected spread, standard
// deviation.
inline constexpr const char* GumPointColumns = "Cycles\tExpected Spread\tSt. Dev.";
inline constexpr const char* ButtonAddPoint = "Add P&oint";
inline constexpr const char* ButtonDeletePoint = "Delete Poin&t";
// The remedy for GumOutOfOrderFormat. It does not cure GumRepeatedCyclesFormat, since equal cycles
// stay side by side however they are sorted.
inline constexpr const char* ButtonSortPoints = "Sort by C&ycles";
inline constexpr const char* ButtonSave = "&Save";
// The brackets mark a state and not a name. ColourSpaceIndexOfName finds no space for this text,
// and a gum without one is refused with GumNoSpace.
inline constexpr const char* GumSpaceNoneNamed = "(none named)";
// Claims no more than that the gum survives saving and reading; whether its figures suit a cohort
// is left open.
inline constexpr const char* GumChecksPassed = "The gum reads back as it is shown.";
inline constexpr const char* AccessibleGumGraph = "Graph of the Gum";
inline constexpr const char* NewGumName = "New gum";
inline constexpr const char* NewGumNameFormat = "New gum %d";
// The addition keeps the copy's name apart from the original's, which matters because a lookup by
// name can find just the first of two. A copy of "A (copy)" becomes "A (copy) (copy)".
inline constexpr const char* DuplicateGumNameFormat = "%s (copy)";
// Quotes the entry as typed. 12.5 is refused as cycles but would do as a spread, and the example
// shows the point as the decimal mark.
inline constexpr const char* GumCellRefusedFormat =
    "\"%s\" was not taken: the cycles are a whole number, a spread a number such as 0.25.";
inline constexpr const char* GumsDiscardQuestion =
    "The changes to the calibration gums have not been saved. Close and lose them?";
inline constexpr const char* ButtonDiscard = "Discard";
// The condition of GumOutOfOrderFormat put as an offer; ButtonSortAndSave is the answer that
// accepts it.
inline constexpr const char* GumsSortQuestionFormat =
    "The points of \"%s\" are not in increasing order of chewing cycles, so the z score would use the wrong pair "
    "of points. Sort them by cycles and save?";
inline constexpr const char* ButtonSortAndSave = "Sort and Save";
// The builder's dialog.
inline constexpr const char* BuildGumTitle = "Build a Calibration Gum from Results";
// The access keys of this dialog are T, A and R. A and R also occur in the gum dialog, which does
// no harm because a key counts within its own window.
inline constexpr const char* LabelResultsTables = "Results &Tables:";
inline constexpr const char* ButtonAddResults = "&Add Files...";
inline constexpr const char* ButtonRemoveResults = "&Remove";
// The last pattern is a lone *, which also matches names without a point, such as "results";
// outside Windows *.* may pass those over.
inline constexpr const char* ResultsFileFilter = "CSV files (*.csv)|*.csv|All files|*";
inline constexpr const char* ResultsDialogTitle = "Select results tables";
// Leaves the choice to the colour_space column. Where that column is absent or names several
// spaces, ResultsNoSpaceColumnFormat and ResultsSeveralSpacesFormat ask for a choice instead.
inline constexpr const char* BuildSpaceFromResults = "As the results name it";
// Leaves the channel to the Ratio column of CohortChannelColumns; ResultsNoChannel is the answer
// when the results cannot decide it.
inline constexpr const char* BuildChannelLargestRatio = "Largest ratio";
inline constexpr const char* LabelChannelTable = "Channels:";
inline constexpr const char* LabelPointTable = "Points:";
inline constexpr const char* BuiltGumName = "Reference cohort";
inline constexpr const char* ButtonAddBuiltGum = "Add to the Gums";
inline constexpr const char* AccessibleBuildNotes = "Notes on the Build";

// TIFF files that give no picture: why, in plain words, to follow "Could not
// load Tiff file" where there is room for it (the command-line tool).
inline constexpr const char* TiffReasonNotTiff = "the file does not begin like a TIFF file";
// The gap takes the code of the file's Compression tag, which is no count: 1 means uncompressed,
// and an LZW file reads "(compression 5)".
inline constexpr const char* TiffReasonCompressionFormat =
    "compressed TIFF files are not supported (compression %d); only uncompressed ones can be read";
// A code as well, from the PhotometricInterpretation tag: 0 and 1 are grey-scale, 2 is RGB and 3
// palette, so a CMYK file is reported as 5.
inline constexpr const char* TiffReasonColourModelFormat =
    "the colour model (%d) is not supported; only RGB, palette and grey-scale files can be read";
// Palette pixels hold indices and not colours, so without the map there is nothing to turn them
// into.
inline constexpr const char* TiffReasonNoColourMap = "the palette image has no colour map";
inline constexpr const char* TiffReasonBitsPerSampleDamaged = "the list of bits per sample is damaged";
// Extra samples, such as alpha, are counted among a pixel's samples: RGBA has 4, of which 1 is
// extra. More extra samples than samples would leave a negative number of colour channels.
inline constexpr const char* TiffReasonTooManyExtraSamples = "the file names more extra samples than samples";
inline constexpr const char* TiffReasonSampleBitsFormat = "%d-bit samples are not supported";
// The file lists the bits of each sample: 8, 8, 8 are of one size, 5, 6, 5 are not.
inline constexpr const char* TiffReasonMixedSampleBits = "samples of different sizes are not supported";
// Four samples of 16 bits just fit into 8 bytes; a fifth makes 10 and is refused.
inline constexpr const char* TiffReasonPixelTooLarge = "pixels of more than 8 bytes are not supported";
inline constexpr const char* TiffReasonTooFewSamples = "the RGB image has fewer than three samples per pixel";
// Strips are bands of whole rows, tiles are rectangles. Reading tiles as if they were strips would
// scramble the picture.
inline constexpr const char* TiffReasonNoStrips =
    "the image is not stored in strips (tiled TIFF files are not supported)";
// Configuration 1 keeps the samples of a pixel together and 2 stores each colour as a plane of its
// own; TIFF defines no others.
inline constexpr const char* TiffReasonPlanarFormat = "the sample arrangement (planar configuration %d) is unknown";
// Separate planes have equally many strips: 12 make 4 for each of 3 colours, 13 cannot be shared
// out.
inline constexpr const char* TiffReasonPlanesMismatch = "the strips do not divide evenly among the colour planes";
inline constexpr const char* TiffReasonStripTableDamaged = "the strip table is damaged";
inline constexpr const char* TiffReasonNoWidth = "the image is 0 pixels wide but its strips hold pixel data";
// The need follows from the size: 100 x 50 RGB pixels of 8 bits take 15000 bytes, so 14999 are too
// few.
inline constexpr const char* TiffReasonDataCutShort = "the pixel data ends before the image does";
// A palette of 16 colours has the indices 0 to 15, so 16 is already outside it.
inline constexpr const char* TiffReasonPaletteIndex = "a pixel refers to a colour the palette does not hold";
inline constexpr const char* TiffReasonOutOfMemory = "there is not enough memory to decode it";
inline constexpr const char* TiffReasonGrey = "grey-scale TIFF files are not supported";
inline constexpr const char* TiffReasonNoColourImage = "the file holds no colour image this program can read";

// TIFF files read through libtiff and HEIF files through libheif: why one
// gives no picture, after "Could not load Tiff file" or "Could not load HEIF
// file" where the file is damaged.
inline constexpr const char* TiffReasonCodecMissingFormat = "TIFF compression %d is not supported";
// Concerns one row or tile, which has to fit into memory while it is decoded, and gives its size
// in bytes; the limits on the whole picture count pixels.
inline constexpr const char* TiffReasonChunkTooLargeFormat =
    "a row or tile of the image is too large to decode (%d bytes)";
inline constexpr const char* TiffReasonLibraryFailed = "the image data cannot be decoded";
inline constexpr const char* CouldNotLoadHeif = "Could not load HEIF file";
// HEIF is a container, so a sound file can hold a coding that the library cannot decode.
// HeifCodecUnknown fills the gap when the coding has no name to show.
inline constexpr const char* HeifReasonNoDecoderFormat = "this program's HEIF library has no decoder for %s";
inline constexpr const char* HeifCodecUnknown = "the picture's coding";
inline constexpr const char* HeifReasonSampleBitsFormat = "%d-bit samples are not supported";

// A command that failed where no handler of its own reported it; the
// window stays as it was.
inline constexpr const char* CommandFailedFormat = "The command could not be completed: %s";
// Fits behind CommandFailedFormat, whose command is the "it" meant here.
inline constexpr const char* NotEnoughMemory = "there is not enough memory for it";

}  // namespace mixalys::StrRes

// ---- 3D plot ----
namespace mixalys::StrRes {

// Has a gap although its name does not end in Format, so it has to be filled before it is shown.
// GLNoContextReason is a whole sentence because it stands there on a line of its own.
inline constexpr const char* GLSetupFailed = "The 3D plot cannot be shown: OpenGL could not be set up.\n%s";
inline constexpr const char* GLNoContextReason = "No OpenGL rendering context could be created.";

// Image view: undo, scribble files
inline constexpr const char* ActionBrushSmallerCaption = "Smaller Brush";
// The key is [, and ] for the larger brush. BrushSizeHint names both again, so a change of keys
// has to be written in all three hints.
inline constexpr const char* ActionBrushSmallerHint = "Smaller Brush|Make the scribble brush smaller ([).";
inline constexpr const char* ActionBrushLargerCaption = "Larger Brush";
inline constexpr const char* ActionBrushLargerHint = "Larger Brush|Make the scribble brush larger (]).";
inline constexpr const char* ActionScaleBrushCaption = "Scale Brush to Large Pictures";
// The 7 and the 1000 are plain text for DefaultBrushRadius and RescaleSize: BrushRadiusForPicture
// gives 21 for a longer side of 3000. At 10000 the 70 is cut to MaxBrushRadius, 60.
inline constexpr const char* ActionScaleBrushHint =
    "Scale Brush to Large Pictures|On opening a picture at full size, make the brush 7 pixels per 1000 pixels of "
    "its longer side.";
inline constexpr const char* ActionProposeStrokesCaption = "Propose Strokes";
// Replace is the word that matters: strokes already painted give way to the proposed ones. F6 is
// plain text and has to follow the key the command really has.
inline constexpr const char* ActionProposeStrokesHint =
    "Propose Strokes|Replace the strokes with gum and background strokes that the program proposes, to check and "
    "correct with the brush before Calculate (F6).";
inline constexpr const char* ActionProposeOnOpeningCaption = "Propose Strokes on Opening";
// Limited to pictures without strokes, so that opening a picture does not replace strokes that
// came with it.
inline constexpr const char* ActionProposeOnOpeningHint =
    "Propose Strokes on Opening|After opening a picture without strokes, propose strokes for it.";
inline constexpr const char* StatusStrokesProposed =
    "Strokes proposed: check them, correct them with the brush, then Calculate.";
// Studies in the window
inline constexpr const char* ActionNewStudyCaption = "New Study from Folder...";
inline constexpr const char* ActionNewStudyHint =
    "New Study from Folder|Make a study of a folder's photographs: one row per specimen, read from the file names.";
inline constexpr const char* ActionOpenStudyCaption = "Open Study...";
inline constexpr const char* ActionOpenStudyHint = "Open Study|Open a study file and walk its specimens (Ctrl+Shift+O).";
inline constexpr const char* MenuRecentStudies = "Recent Studies";
inline constexpr const char* ActionCloseStudyCaption = "Close Study";
inline constexpr const char* ActionCloseStudyHint = "Close Study|Keep the strokes of the open specimen and close the study.";
inline constexpr const char* ActionSaveStudyAsCaption = "Save Study As...";
// The way out when a study's folder cannot be written. Several messages below send the user to
// "File > Save Study As...", so menu and caption have to stay as they quote them.
inline constexpr const char* ActionSaveStudyAsHint =
    "Save Study As|Save the study with every specimen's strokes in another folder.";
inline constexpr const char* ActionRecalculateStudyCaption = "Recalculate Study";
// Uses the current settings and gums, so figures can change although no stroke did. With no
// strokes in the study, StudyNothingToRecalculate is the answer.
inline constexpr const char* ActionRecalculateStudyHint =
    "Recalculate Study|Analyse every specimen with strokes again with the current settings and gums, as the batch "
    "tool does.";
inline constexpr const char* StudyRecalculatingFormat = "Recalculating %d specimens...";
// The count, then a clause that StudyProgressFormat can supply: "12 specimens recalculated; 12 of
// 20 done."
inline constexpr const char* StudyRecalculatedFormat = "%d specimens recalculated; %s.";
inline constexpr const char* StudyNothingToRecalculate = "No specimen of the study has strokes yet: there is nothing to recalculate.";
inline constexpr const char* StudyNotPartLineFormat = "This picture is not part of the study; open a specimen to go on  |  %s";
inline constexpr const char* StudyUnsavedQuestionFormat =
    "The study \"%s\" holds strokes or results that are kept in memory only (%s).\n\nSave the study to another "
    "folder first?";
// Goes into the brackets of StudyUnsavedQuestionFormat, hence no capital and no full stop.
inline constexpr const char* StudyUnsavedStrokesOnly = "scribble files that could not be written";
inline constexpr const char* ButtonSaveStudyAs = "Save Study As...";
inline constexpr const char* ActionSendStudyCaption = "Send Study to Spreadsheet";
// Takes the done specimens, and StudyNothingToSend is shown when there are none. It fills a new
// sheet with a header, unlike SendToExcelHint, which speaks of one row.
inline constexpr const char* ActionSendStudyHint =
    "Send Study to Spreadsheet|Send every done specimen's results, with a header row, into a new sheet.";
inline constexpr const char* ActionCalculateNextCaption = "Calculate and Next";
// Goes to the next specimen that is not done, whereas ActionNextSpecimenHint speaks of the next
// one whatever its state.
inline constexpr const char* ActionCalculateNextHint =
    "Calculate and Next|Calculate, keep the strokes and results, and open the next specimen not done (Ctrl+Return).";
inline constexpr const char* ActionNextSpecimenCaption = "Next Specimen";
inline constexpr const char* ActionNextSpecimenHint = "Next Specimen|Open the study's next specimen (Page Down).";
inline constexpr const char* ActionPreviousSpecimenCaption = "Previous Specimen";
inline constexpr const char* ActionPreviousSpecimenHint = "Previous Specimen|Open the study's previous specimen (Page Up).";
inline constexpr const char* StudyPanelTitle = "Specimens";
inline constexpr const char* StudyColumnId = "Id";
inline constexpr const char* StudyColumnSide = "Side";
inline constexpr const char* StudyColumnCycles = "Cycles";
inline constexpr const char* StudyColumnStatus = "Status";
inline constexpr const char* StudyColumnZ = "z";
inline constexpr const char* StudyColumnPhotographs = "Photographs";
inline constexpr const char* StudyColumnNote = "Note";
inline constexpr const char* StudySpecimenLineFormat = "Specimen %s, side %s: %s  |  %s";
inline constexpr const char* StudyNothingToSend = "No specimen of the study is done yet: there is nothing to send.";
inline constexpr const char* ActionSaveReportCaption = "Save Report...";
inline constexpr const char* ActionSaveReportHint =
    "Save Report|Save the specimen's report (PDF): its pictures, results, measures, settings and files.";
inline constexpr const char* ActionSaveStudyReportCaption = "Save Study Report...";
// The summary covers specimens analysed, the pages those done; done specimens that cannot have a
// page are listed under ReportNoPageHeading.
inline constexpr const char* ActionSaveStudyReportHint =
    "Save Study Report|Save the study's report (PDF): a summary of every specimen analysed, then a page for each one done.";
inline constexpr const char* SavePdfFilter = "PDF documents (*.pdf)";
// Qt's form of a filter: patterns in round brackets, ";;" between the entries.
inline constexpr const char* StudyFileFilter = "Studies (*.csv);;All files (*)";
inline constexpr const char* StudyWindowTitleFormat = "Mixalys - %s";
inline constexpr const char* StudyFolderReadOnlyFormat =
    "The study's folder cannot be written: %s.\nStrokes and results are kept in memory only; use File > Save Study "
    "As... to keep them in another folder.";
// The file, then the cause. After the failed save the strokes exist in memory alone, so closing
// without saving elsewhere would lose them.
inline constexpr const char* StudyStrokesKeptFormat =
    "The strokes could not be saved to \"%s\" (%s).\nThey are kept in memory; use File > Save Study As... to keep "
    "them in another folder.";
inline constexpr const char* StudyPhotographNotOpened = "the photograph could not be opened";
inline constexpr const char* StudyResultsNotWritten =
    "The results were not written to the study's results file: its strokes are kept in memory only.";
inline constexpr const char* StudyAllDone = "Every specimen of the study is done.";
inline constexpr const char* StudyScribblesNotWrittenFormat =
    "the scribble file \"%s\" cannot be written (%s); the strokes are kept in memory until it can be, or until "
    "Save Study As...";
inline constexpr const char* StudyPictureNotPart = "the picture on screen is not part of the study";
inline constexpr const char* StudyRowOfLineFormat = "on line %d";
// Five texts: the file, the column, the specimen, the value in the file, the value in this window.
// StudyKeepTheirs keeps the fourth and StudyKeepMine the fifth, so exchanging them would offer the
// user the wrong choice.
inline constexpr const char* StudyCellConflictFormat =
    "\"%s\" was changed by another program while it was open here: the %s of specimen %s reads \"%s\" there "
    "and \"%s\" here";
// The specimen comes before the column here, the reverse of StudyCellConflictFormat. There is just
// one value to give, because the row has gone from the file.
inline constexpr const char* StudyRowGoneFormat =
    "\"%s\" was changed by another program while it was open here: specimen %s, whose %s was set to \"%s\" "
    "here, is no longer in it";
inline constexpr const char* StudyConflictQuestionFormat = "%s.\n\nWhich value should the study keep?";
inline constexpr const char* StudyKeepMine = "Keep This Window's";
inline constexpr const char* StudyKeepTheirs = "Keep the File's";
// While the file cannot be read, the other program's changes are unknown, and writing could cover
// them; so nothing is written.
inline constexpr const char* StudyChangedUnreadableFormat =
    "\"%s\" was changed by another program and cannot be read now (%s); nothing was written to it";
inline constexpr const char* NewStudyTitle = "New Study from Folder";
inline constexpr const char* NewStudyChooseFolder = "Folder of the Study's Photographs";
inline constexpr const char* NewStudyNoPhotographsFormat = "The folder \"%s\" holds no photographs that can be opened.";
inline constexpr const char* NewStudyFolderLabel = "Folder:";
inline constexpr const char* NewStudyPatternLabel = "File names:";
// An example of the rules: {id}_{cycles} reads "p7_20" as specimen p7 with 20 cycles, and "p7-20"
// alike, since _ and - stand for each other. NamePatternUnknownFieldFormat names the same three
// fields and has to follow a change here.
inline constexpr const char* NewStudyPatternHint =
    "How the file names are read: {id}, {cycles} and {side} stand for the parts, * for any text, [ ] for an "
    "optional part, | between alternatives; _ - . and the blank each stand for any of them. A pattern that begins "
    "with regex: is a regular expression with the named groups id, cycles and side.";
inline constexpr const char* NewStudyPairSides = "Both sides of a specimen in one row (image and image2)";
inline constexpr const char* NewStudyRowsName = "Specimens of the new study";
inline constexpr const char* NewStudyFileLabel = "Study file:";
inline constexpr const char* NewStudyCreate = "Create Study";
// The row is kept with its cells to be filled in. NewStudyNameReadInPart is for names that gave
// some of the parts.
inline constexpr const char* NewStudyNameNotRead = "The pattern does not read this file name: fill in its cells.";
inline constexpr const char* NewStudyNameReadInPart =
    "The pattern reads this file name only in part (no cycles or no identifier): fill in the empty cells.";
// Photographs, rows, file names not read, file names read in part.
inline constexpr const char* NewStudySummaryFormat =
    "%s photographs, %s rows; %s file names not read by the pattern, %s read only in part.";
inline constexpr const char* NewStudyBadFileName = "Give the study file a name (it is written in the folder).";
inline constexpr const char* NewStudyNoRows = "The study has no rows.";
inline constexpr const char* NewStudyReplaceFormat = "\"%s\" exists already. Replace it?";
inline constexpr const char* BrushSizeHint = "Brush Size|The scribble brush's radius in picture pixels ([ and ]).";
inline constexpr const char* AccessibleBrushSize = "Brush Size";
// Begins with a blank because it is put straight behind the number: 7 becomes "7 px".
inline constexpr const char* BrushSizeSuffix = " px";
inline constexpr const char* EmptyViewText = "Open Images... (Ctrl+O) or drop photographs here";
inline constexpr const char* ActionUndoCaption = "Undo";
inline constexpr const char* ActionUndoHint = "Undo|Undo the last scribble stroke or clearing.";
inline constexpr const char* ActionRedoCaption = "Redo";
inline constexpr const char* ActionRedoHint = "Redo|Redo the scribble stroke or clearing last undone.";
inline constexpr const char* ActionLoadScribblesCaption = "Load Scribbles...";
// Scribbles lie pixel for pixel on the picture, so the sizes have to be equal;
// ScribbleFileSizeFormat reports a mismatch with the file's size first.
inline constexpr const char* ActionLoadScribblesHint =
    "Load Scribbles|Load the scribbles from a PNG file of the picture's size.";
inline constexpr const char* ActionSaveScribblesCaption = "Save Scribbles...";
inline constexpr const char* ActionSaveScribblesHint = "Save Scribbles|Save the scribbles as a PNG file.";
// The file's name, its size, the working picture's size.
inline constexpr const char* ScribbleFileSizeFormat =
    "\"%s\": the scribble file has %d x %d pixels but the working picture has %d x %d";
inline constexpr const char* NoImageForScribbles = "Cannot save the scribbles: no image is loaded.";
// The file's name, then the problem.
inline constexpr const char* CouldNotSaveScribblesFormat = "Could not save the scribbles to \"%s\": %s";

// Spreadsheet transfer (its not-found message is ExcelNotFound, under Export)
inline constexpr const char* SpreadsheetLookedForLibreOffice =
    "Looked for: LibreOffice Calc. Install it to send the results to a spreadsheet.";
// The gap takes a text that begins in lower case and brings its own full stop, such as
// SpreadsheetNoActiveSheet. A clause without one would leave the message open.
inline constexpr const char* SpreadsheetFailedFormat = "The row could not be sent to the spreadsheet: %s";
inline constexpr const char* SpreadsheetNoActiveSheet = "there is no workbook with an active sheet to write into.";
inline constexpr const char* SpreadsheetConnectionLost =
    "the connection to the spreadsheet program was lost (was it closed?). Send again to reconnect.";
inline constexpr const char* SpreadsheetStartFailedFormat = "%s could not be started.";
// The program, then the seconds waited. Unlike the case of SpreadsheetStartFailedFormat, the
// program was started and may still appear later.
inline constexpr const char* SpreadsheetDidNotStartFormat = "%s was started but did not answer within %d seconds.";
inline constexpr const char* SpreadsheetSelectionNotCells =
    "The row was not sent: the selection in the spreadsheet is not a cell. "
    "Select the cell where the row should begin and send again.";
// Counts the values written: 8 means that 3 are missing. The 11 is plain text here, in
// SpreadsheetCellsRefusedFormat and in SpreadsheetNoEmptyRow, so a longer row means changing all
// three.
inline constexpr const char* SpreadsheetColumnsCutFormat =
    "Only %d of the 11 values were written: the others would lie beyond the sheet's last column.";
// Counts the values refused, the opposite of SpreadsheetColumnsCutFormat: 3 here means that 8 went
// in.
inline constexpr const char* SpreadsheetCellsRefusedFormat =
    "The spreadsheet refused %d of the 11 values (is the sheet protected?); their cells kept their content.";
inline constexpr const char* SpreadsheetCellLocked = "the cell is locked on a protected sheet.";
// A row counts as free when its 11 cells are empty, so existing data is not overwritten. The
// search runs downwards from the selection, and a free row above it is not found.
inline constexpr const char* SpreadsheetNoEmptyRow =
    "The row was not sent: every row from the selection down to the sheet's last one holds data in the 11 cells "
    "it would take. Select a cell in an empty row and send again.";
// A remark on a success: the data is in the sheet, so sending it again would enter the specimen a
// second time.
inline constexpr const char* SpreadsheetLastRow =
    "The row was written, but the selection could not move down: it reaches the sheet's last row.";
// After a timeout it is unknown how much arrived, hence the advice to look first.
inline constexpr const char* SpreadsheetNoAnswerFormat =
    "The spreadsheet did not answer within %d seconds. The row may be incomplete: check it before sending again.";
inline constexpr const char* LibreOfficeCalcName = "LibreOffice Calc";

// Specimen options, as the command-line tool's options and a manifest's cells give them
inline constexpr const char* UnknownColourSpaceFormat = "unknown colour space \"%s\" (RGB, Normalised RGB, HSI or YCbCr)";
// The number asked for, the number of gums there are.
inline constexpr const char* NoSuchGumNumberFormat = "there is no calibration gum %s (the settings file has %d)";
inline constexpr const char* AmbiguousGumFormat = "calibration gum \"%s\" is ambiguous";
inline constexpr const char* UnknownGumFormat = "unknown calibration gum \"%s\"";
// For text such as "2.5" or "x"; "-2" is a whole number and belongs to NegativeConstrictionFormat.
inline constexpr const char* ConstrictionNotANumberFormat =
    "the constriction radius must be a whole number of pixels, not \"%s\"";
// The two words stand for gtFullCycleRange and gtGaussCurve.
inline constexpr const char* UnknownGraphTypeFormat = "unknown graph type \"%s\" (full or gauss)";
// The cycles' refusal.
inline constexpr const char* DefaultCyclesRefusedFormat = "%s (DefaultCycles of the settings file; give --cycles)";

// Batch manifests and studies (their tables)
// A file's name, then the problem.
inline constexpr const char* FileProblemFormat = "\"%s\": %s";
// The first row is read as the header, so a manifest of data alone would have its first specimen
// taken for column names.
inline constexpr const char* ManifestEmpty = "the manifest is empty; its first row must name the columns";
// Two columns of one name would leave open which cell counts, so neither is preferred.
inline constexpr const char* ManifestColumnTwiceFormat = "the column \"%s\" is named twice";
inline constexpr const char* ManifestColumnsMissingFormat = "the header row lacks the column(s) %s";
// The row's number of fields, the header's.
inline constexpr const char* ManifestFieldCountFormat = "the row has %d fields but the header %d";
inline constexpr const char* ManifestImageEmpty = "the image cell is empty";
inline constexpr const char* ManifestScribblesEmpty = "the scribbles cell is empty";
inline constexpr const char* ManifestTooLarge = "the manifest is too large";
inline constexpr const char* ManifestUnreadable = "the manifest cannot be read";
inline constexpr const char* OutOfMemory = "out of memory";

// Studies
inline constexpr const char* StudyStatusNew = "new";
inline constexpr const char* StudyStatusStrokes = "strokes";
inline constexpr const char* StudyStatusDone = "done";
inline constexpr const char* StudyStatusError = "error";
// Rows done, rows in all.
inline constexpr const char* StudyProgressFormat = "%d of %d done";
// For exactly one error, with the 1 written out and so just two gaps. No errors take
// StudyProgressFormat, and two or more take StudyProgressErrorsFormat, which has three.
inline constexpr const char* StudyProgressOneErrorFormat = "%d of %d done, 1 with an error";
inline constexpr const char* StudyProgressErrorsFormat = "%d of %d done, %d with errors";
inline constexpr const char* StudyPhotographMissing = "the photograph is missing";
// The folder, then why.
inline constexpr const char* StudyFolderNotWritableFormat =
    "The study's folder \"%s\" cannot be written (%s). The study can be walked, but strokes and results are "
    "kept only until it is closed: save it to another folder to keep them.";
// File-name patterns of a new study
inline constexpr const char* NamePatternEmpty = "the pattern is empty";
inline constexpr const char* NamePatternUnclosedField = "a { has no } to close it";
// The field's name as written.
inline constexpr const char* NamePatternUnknownFieldFormat =
    "{%s} is no field of a file name (the fields are {id}, {cycles} and {side})";
inline constexpr const char* NamePatternUnopenedBracket = "a ] has no [ before it";
// Can be told at the pattern's end, when a [ is still open; the fault of
// NamePatternUnopenedBracket shows as soon as its ] is reached.
inline constexpr const char* NamePatternUnclosedBracket = "a [ has no ] to close it";
// The regular expression's complaint, then where (a character offset).
inline constexpr const char* NamePatternInvalidFormat = "the regular expression cannot be used: %s (at character %d)";

// Reports (PDF): one page per specimen, a study's summary page.
inline constexpr const char* ReportSheetFormat = "Page %d";
inline constexpr const char* ReportSpecimenTitle = "Specimen Report";
inline constexpr const char* ReportStudyTitle = "Study Report";
// The program's name, then its version.
inline constexpr const char* ReportProgramFormat = "%s %s";
// Under the title and at each sheet's foot: what the page is of.
inline constexpr const char* ReportFooterFormat = "%s - %s - %s";
inline constexpr const char* ReportProgramLabel = "Program";
inline constexpr const char* ReportAnalysedLabel = "Analysed";
// Kept apart from ReportAnalysedLabel, because a report can be made long after the analysis it
// shows.
inline constexpr const char* ReportMadeLabel = "Report made";
inline constexpr const char* ReportStudyLabel = "Study";
inline constexpr const char* ReportSpecimenLabel = "Specimen";
inline constexpr const char* ReportSideLabel = "Side";
inline constexpr const char* ReportSpecimensLabel = "Specimens";
// Specimens done, then those with errors.
inline constexpr const char* ReportSpecimensDoneFormat = "%d done, %d with errors";
inline constexpr const char* ReportFilesColumnRole = "Input";
inline constexpr const char* ReportFilesColumnFile = "File";
// The hash lets a reader check later that a file is byte for byte the one analysed; a name alone
// cannot show that.
inline constexpr const char* ReportFilesColumnHash = "SHA-256";
inline constexpr const char* ReportFilePhotograph = "Photograph";
inline constexpr const char* ReportFilePhotograph2 = "Second photograph";
inline constexpr const char* ReportFileScribbles = "Strokes";
inline constexpr const char* ReportFileGumRecord = "Calibration gum record";
inline constexpr const char* ReportProposedStrokes = "proposed by the program";
// Stands where a file would be named, as does ReportProposedStrokes: such strokes have no file to
// hash.
inline constexpr const char* ReportPaintedStrokes = "painted, not saved to a file";
inline constexpr const char* ReportHashNotKnown = "not recorded";
// The colours are those of a scribble file, yellow for gum and red for background, so both read
// alike.
inline constexpr const char* ReportWorkingPictureCaption =
    "Working picture: strokes tinted (gum yellow, background red), the specimen outlined";
inline constexpr const char* ReportThumbnailCaption = "Thumbnail";
inline constexpr const char* ReportGraphCaption = "Results graph";
inline constexpr const char* ReportResultsHeading = "Results";
inline constexpr const char* ReportMeasuresHeading = "Measures";
inline constexpr const char* ReportSettingsHeading = "Settings";
inline constexpr const char* ReportNotesHeading = "Notes";
inline constexpr const char* ReportErrorsHeading = "Specimens with errors";
inline constexpr const char* ReportSettingColourSpace = "Colour space";
inline constexpr const char* ReportSettingGum = "Calibration gum";
inline constexpr const char* ReportSettingChannel = "Reference channel";
inline constexpr const char* ReportSettingConstriction = "Constriction";
inline constexpr const char* ReportSettingCycles = "Chewing cycles";
inline constexpr const char* ReportSettingRescale = "Rescale image on loading";
inline constexpr const char* ReportSettingPicture = "Working picture";
// The working picture's width and height.
inline constexpr const char* ReportPictureSizeFormat = "%d x %d pixels";
inline constexpr const char* ReportYes = "yes";
inline constexpr const char* ReportNo = "no";
inline constexpr const char* ReportGumColumnCycles = "Cycles";
inline constexpr const char* ReportGumColumnNormal = "Normal St. Dev.";
inline constexpr const char* ReportGumColumnSpread = "St. Dev.";
inline constexpr const char* ReportColumnId = "Id";
inline constexpr const char* ReportColumnSide = "Side";
inline constexpr const char* ReportColumnCycles = "Cycles";
inline constexpr const char* ReportColumnN = "n";
// The specimen's own spread, not the gum's tabulated one.
inline constexpr const char* ReportColumnSpread = "Specimen St. Dev. (ref. channel)";
inline constexpr const char* ReportColumnVoh = "VOH";
inline constexpr const char* ReportColumnZScore = "Z score";
inline constexpr const char* ReportColumnEquivalentCycles = "Equivalent Cycles";
// A study row that failed: its id, its side, then why.
inline constexpr const char* ReportRowErrorFormat = "%s %s: %s";
// Depends on how the program was put together, so another file name does not help;
// CouldNotSaveReportFormat is for trouble with the file.
inline constexpr const char* ReportWriterMissing =
    "reports cannot be written: the part of the program that writes PDF files is not available";
// The file's name, then the problem.
inline constexpr const char* CouldNotSaveReportFormat = "Could not save the report to \"%s\": %s";

// A study's results table sent into a new sheet of the spreadsheet program
inline constexpr const char* SpreadsheetDefaultSheetName = "Study";
// The reasons that follow bring their own full stop, as with SpreadsheetFailedFormat.
inline constexpr const char* SpreadsheetTableFailedFormat = "The results could not be sent to the spreadsheet: %s";
inline constexpr const char* SpreadsheetNoWorkbook = "there is no workbook to add a sheet to.";
inline constexpr const char* SpreadsheetWorkbookProtected =
    "the workbook is protected: no sheet can be added to it. Unprotect it, or open another, and send again.";
inline constexpr const char* SpreadsheetCannotAddSheet = "the spreadsheet program cannot add a sheet.";
// Sheet names have to be unique within a workbook, so a second "Study" needs another name; this
// reports that none was found.
inline constexpr const char* SpreadsheetNoFreeSheetName = "no free sheet name was found.";
// The sheet's name.
inline constexpr const char* SpreadsheetSheetIncompleteFormat = "The sheet \"%s\" may be incomplete.";
// Rows written, rows in the table (with the header).
inline constexpr const char* SpreadsheetTableRowsCutFormat =
    "Only %d of the %d rows were written: the others would lie beyond the sheet's last row.";
// Columns written, columns in the table.
inline constexpr const char* SpreadsheetTableColumnsCutFormat =
    "Only %d of the %d columns were written: the others would lie beyond the sheet's last column.";
inline constexpr const char* SpreadsheetTableNoAnswerFormat =
    "The spreadsheet did not answer within %d seconds. The new sheet may be incomplete: check it before sending "
    "again.";

// The settings file: its lock, values that cannot be used, gum points
// that cannot be used
// The lock file, then the seconds waited.
inline constexpr const char* SettingsLockBusyFormat =
    "another program is saving into it (its lock \"%s\" was not given up within %d seconds); nothing was written, "
    "try again";
// The lock file, then why it cannot be made.
inline constexpr const char* SettingsLockFailedFormat = "its lock \"%s\" cannot be made: %s";
// Replacing puts a new file under one name, while the other hard links keep the old content. A
// symbolic link leads to the name and so to the new file.
inline constexpr const char* SettingsHardLinked =
    "it has other names (hard links), which replacing it would cut off; make them symbolic links to the file";
// The settings file, then its values that cannot be used, a line each
// (SettingValueNotUsedFormat).
inline constexpr const char* SettingsValuesNotUsedFormat =
    "Some values of the settings file \"%s\" cannot be used; others are used instead:\n%s";
// The file, then one such value: a note of the command-line tool.
inline constexpr const char* SettingsValueNoteFormat = "the settings file \"%s\": %s";
// Section, key, value, why, the value used instead.
inline constexpr const char* SettingValueNotUsedFormat = "[%s] %s=%s is %s; %s is used instead";
inline constexpr const char* SettingNotAWholeNumber = "not a whole number";
// Completes "is %s" in SettingValueNotUsedFormat: -3 is a whole number, so SettingNotAWholeNumber
// would be untrue of it.
inline constexpr const char* SettingNegativeRadius = "a negative radius";
inline constexpr const char* SettingNotAColourSpace = "not RGB, Normalised RGB, HSI or YCbCr";
// The text typed.
inline constexpr const char* NegativeConstrictionFormat =
    "the constriction radius must be 0 or more pixels, not \"%s\"";
// The gum, then its line as the settings file gives it.
inline constexpr const char* CalibrationUnusablePointFormat =
    "the calibration gum [%s] cannot be used: its line \"%s\" is not three numbers (cycles, expected spread, "
    "standard deviation) with a positive spread and deviation";
// The gum, then the point's number (from 1): a gum not read from a file.
inline constexpr const char* CalibrationUnusablePointNumberFormat =
    "the calibration gum [%s] cannot be used: its point %d has no positive expected spread and standard deviation";

// Data files' cells without a finite figure and why, a mixing ratio that
// rests on a bound, study report pages that could not show the analysis
// their row recorded, and characters a report's PDF cannot carry.
inline constexpr const char* SpreadNotANumber = "the specimen's spread is not a number";
// A text, then its cause.
inline constexpr const char* WithCauseFormat = "%s (%s)";
// Goes into the brackets of WithCauseFormat behind SpreadNotANumber. For one pixel the n - 1 of a
// sample deviation is 0, and 0 / 0 is not a number.
inline constexpr const char* CauseOnePixel = "one pixel";
// Grey has equal red, green and blue, which leaves the hue angle undefined, so there are no hues
// to take a spread of.
inline constexpr const char* CauseNoHue = "no pixel of the specimen has a hue: all are grey";
// The columns' names.
inline constexpr const char* CellsNotANumberFormat = "%s: not a number, left empty";
// The cell is left empty here and for CellsNotANumberFormat, so the note is what tells the two
// cases apart.
inline constexpr const char* CellsInfiniteFormat = "%s: infinite, left empty";
// The calibration gum's name.
inline constexpr const char* RatioLowerBoundFormat =
    "the mixing ratio is a lower bound: the specimen is mixed more than the calibration gum [%s] gives at its most "
    "cycles";
// With points from 10 to 50 cycles, a specimen below the low end is worth fewer than 10, so a
// ratio worked out with 10 can be too high but not too low.
inline constexpr const char* RatioUpperBoundFormat =
    "the mixing ratio is an upper bound: the specimen is mixed less than the calibration gum [%s] gives at its "
    "fewest cycles";
inline constexpr const char* ReportNoPageHeading = "Specimens without a page";
inline constexpr const char* ReportRolePhotograph = "the photograph";
inline constexpr const char* ReportRolePhotograph2 = "the second photograph";
// The three roles fill the first gap of ReportInputChangedFormat, hence the article in lower case:
// the scribble file "s.png" has changed since its row was analysed.
inline constexpr const char* ReportRoleScribbles = "the scribble file";
// Why a specimen done has no page: one of the reasons below.
inline constexpr const char* ReportNoPageFormat = "no page: %s";
// One of the roles above, then the file's name.
inline constexpr const char* ReportInputChangedFormat =
    "%s \"%s\" has changed since its row was analysed (its SHA-256 is not the one recorded)";
// An unreadable file has no hash to compare, so it cannot be called changed.
inline constexpr const char* ReportInputUnreadableFormat = "%s \"%s\" cannot be read";
// The calibration gum's name.
inline constexpr const char* ReportGumChangedFormat = "the calibration gum [%s] has changed since its row was analysed";
// The results' columns that differ.
inline constexpr const char* ReportAnalysisChangedFormat =
    "analysed again it gives other results (%s) than its row recorded; recalculate it";
// A character that a report's PDF cannot carry: its code point in hexadecimal.
inline constexpr const char* PdfMissingCharacterFormat = "[U+%s]";
// The row's line in the manifest, then one of the reasons above.
inline constexpr const char* ReportChangedMeanwhileFormat =
    "row %d changed while the report was being made (%s); the report was not written";

// Inputs named twice, standard output, gum names and a cohort's deviations
// (the command-line tool, the gum checks and the builder).
// The results table as named (twice the same spelling, or two spellings).
inline constexpr const char* CalibrateTableTwiceFormat =
    "the results table \"%s\" is given twice: its specimens would be counted twice";
// For two spellings of one file, such as "a.csv" and "./a.csv". Counted twice, 2 specimens would
// look like 4 and escape the warning of ResultsFewSpecimensFormat.
inline constexpr const char* CalibrateSameTableFormat =
    "\"%s\" and \"%s\" are the same results table: its specimens would be counted twice";
inline constexpr const char* StandardOutputFailed = "cannot write to the standard output";
// The same, with the system's reason where it is known.
inline constexpr const char* StandardOutputFailedFormat = "cannot write to the standard output: %s";
// A gum named "2" would be taken for a number by --gum 2, so its name could not select it.
inline constexpr const char* GumNameReadAsNumberFormat =
    "the name \"%s\" would be read as a gum's number by --gum and a manifest's gum column";
inline constexpr const char* GumNameReadAsNone =
    "the name \"<none>\" means no gum to --gum and a manifest's gum column";
// What the name holds: one of the two below.
inline constexpr const char* GumNameControlFormat = "the name holds %s, which a gum's name cannot hold";
// A tab is a control character too, so it has to be tested before the general case to be named as
// what it is.
inline constexpr const char* GumNameTab = "a tab";
inline constexpr const char* GumNameControlCharacter = "a control character";
// CheckGum's refusal of a point's standard deviation, then why in the
// cohort's terms: its cycles; its specimens and cycles.
inline constexpr const char* CohortOneSpecimenFormat =
    "%s (at %d chewing cycles there is only one specimen, and one has no standard deviation)";
// The refusal from GumBadStDevFormat, then the specimens, then the cycles. Spreads that are all
// equal have a deviation of 0, which is not positive.
inline constexpr const char* CohortSameSpreadsFormat = "%s (the %d specimens at %d chewing cycles all have the same spread)";

// Camera orientation, colour profiles and stated resolution.
inline constexpr const char* ActionTurnUprightCaption = "Turn Photographs Upright";
// A quarter turn makes 4000 x 3000 into 3000 x 4000, so scribbles saved before it no longer fit
// and meet ScribbleFileSizeFormat.
inline constexpr const char* ActionTurnUprightHint =
    "Turn photographs upright|Turn JPEG and TIFF photographs by the orientation their camera stored; pictures "
    "opened so, and their scribble files, may have their sides swapped.";
// The photograph's file name.
inline constexpr const char* StoredTurnedFormat =
    "%s is stored turned; Options > Turn Photographs Upright shows it upright";
// The command-line wording of StoredTurnedFormat: it names the option --upright instead of a menu
// and speaks of an analysis already made.
inline constexpr const char* StoredTurnedToolFormat =
    "%s is stored turned and was analysed as stored; --upright turns it upright";
// The photograph's file name, then the profile's description.
inline constexpr const char* ColourProfileFormat =
    "%s carries the colour profile \"%s\"; its colours were analysed as stored, not converted to sRGB";
// The photograph's file name.
inline constexpr const char* UnnamedColourProfileFormat =
    "%s carries a colour profile without a name; its colours were analysed as stored, not converted to sRGB";

}  // namespace mixalys::StrRes
