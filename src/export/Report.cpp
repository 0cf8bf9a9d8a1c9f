/*
 * Turns report data into document pages and hands them to the installed Qt GUI functions, which
 * write the PDF. SpecimenReportPage and StudySummaryPage build lists of blocks from plain data, in
 * the order they are to appear, and leave out several parts that have no data. The two writers
 * fill a TDocument with title, creator, footer and page count, plus a callback that composes a
 * page when it is asked for. ReportWorkingPicture stands apart from them: its result is meant for
 * the report's WorkingPicture field, so it has to be made before the page is composed.
 */
#include "export/Report.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/QtGuiFunctions.h"
#include "image/Rescale.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace mixalys {

namespace {

std::string Program(const std::string& version) { return Format(StrRes::ReportProgramFormat, {StrRes::ProductName, version}); }

// The tab divides label from value, the same form in which the report's Settings and ResultsText
// lines arrive.
std::string Field(const char* label, const std::string& value) { return std::string(label) + "\t" + value; }

TDocBlock Heading(const char* text) { return TDocBlock::Text(TDocTextStyle::Heading, {text}); }

// A null pointer and an empty bitmap both become a null picture, so the document has one case of
// "no picture" to handle. The caption is passed on either way.
TDocPicture Picture(const std::shared_ptr<const TBitmap24>& bitmap, const char* caption) {
    return {bitmap && !bitmap->Empty() ? bitmap : nullptr, caption};
}

// What the page is of, for its title line and its sheets' foot.
std::string SpecimenName(const TSpecimenReport& r) {
    // Id "A7" with side "left" gives "A7 left". Outside a study the id is empty and the first
    // file's name without its folders stands in; with no files either, the name is empty.
    if (!r.SpecimenId.empty()) return r.Side.empty() ? r.SpecimenId : r.SpecimenId + " " + r.Side;
    return r.Files.empty() ? std::string() : std::filesystem::path(r.Files.front().Name).filename().string();
}

// A missing figure becomes an empty cell, which keeps it apart from a measured zero.
std::string Optional(const std::optional<double>& value, int decimals) {
    return value ? FormatFixed(*value, decimals) : std::string();
}

std::string Count(const std::optional<std::int32_t>& value) { return value ? std::to_string(*value) : std::string(); }

// Both the function table and its WriteDocumentPdf entry are tested, so callers can use the
// returned reference without checks of their own.
const TQtGuiFunctions& PdfWriter() {
    const TQtGuiFunctions* gui = InstalledQtGui();
    if (!gui || !gui->WriteDocumentPdf) throw std::runtime_error(StrRes::ReportWriterMissing);
    return *gui;
}

}  // namespace

TBitmap24 ReportWorkingPicture(const TBitmap24& picture, const T2DIntegerArray& scribbles, const T2DByteArray& mask,
                               TBgrColour border) {
    // Strokes and outline are drawn at full size first, because `scribbles` and `mask` match the
    // picture's own pixels and not the reduced ones.
    TBitmap24 view(picture.Width(), picture.Height());
    ComposeViewBuffer(view, picture, scribbles, mask, border);
    if (std::max(picture.Width(), picture.Height()) <= ReportLongestSide) return view;
    const TImageSize size = RescaledSize(picture.Width(), picture.Height(), ReportLongestSide);
    TBitmap24 reduced(size.Width, size.Height);
    const TPixelRect whole{0, 0, picture.Width(), picture.Height()};
    StretchAreaAverage(view, whole, reduced);
    // Has to follow the averaging, which fills `reduced` and would blend a line one pixel wide
    // into its surroundings. It takes the original scribbles and mask, with `whole` relating them
    // to the reduced size.
    MarkThinDetails(reduced, whole, scribbles, mask, border);
    return reduced;
}

TDocPage SpecimenReportPage(const TSpecimenReport& r) {
    TDocPage page;
    std::vector<TDocBlock>& blocks = page.Blocks;
    blocks.push_back(TDocBlock::Text(TDocTextStyle::Title, {std::string(StrRes::ReportSpecimenTitle)}));

    // Program and time are shown even when empty; study, id and side get a line just when they
    // have a value.
    std::vector<std::string> about{Field(StrRes::ReportProgramLabel, Program(r.ProgramVersion)),
                                   Field(StrRes::ReportAnalysedLabel, r.AnalysedAt)};
    if (!r.StudyName.empty()) about.push_back(Field(StrRes::ReportStudyLabel, r.StudyName));
    if (!r.SpecimenId.empty()) about.push_back(Field(StrRes::ReportSpecimenLabel, r.SpecimenId));
    if (!r.Side.empty()) about.push_back(Field(StrRes::ReportSideLabel, r.Side));
    blocks.push_back(TDocBlock::Fields(std::move(about)));

    std::vector<std::vector<std::string>> files;
    for (const TReportFile& f : r.Files)
        files.push_back({f.Role, f.Name, f.Sha256.empty() ? std::string(StrRes::ReportHashNotKnown) : f.Sha256});
    if (!files.empty())
        blocks.push_back(TDocBlock::Table(
            {StrRes::ReportFilesColumnRole, StrRes::ReportFilesColumnFile, StrRes::ReportFilesColumnHash},
            std::move(files), {TDocAlign::Left, TDocAlign::Left, TDocAlign::Left}, TDocTextStyle::Small));

    // As large as the rest of the sheet leaves room for.
    blocks.push_back(TDocBlock::PictureRow({Picture(r.WorkingPicture, StrRes::ReportWorkingPictureCaption)}, 0.0));

    // Gathered before the row below, since this stack is moved into it as the third column beside
    // thumbnail and graph.
    std::vector<TDocBlock> settings{Heading(StrRes::ReportSettingsHeading),
                                    TDocBlock::Fields(r.Settings, TDocTextStyle::Small)};
    if (!r.GumPoints.Header.empty())
        settings.push_back(TDocBlock::Table(r.GumPoints.Header, r.GumPoints.Rows, {}, TDocTextStyle::Small));
    // Each in a column of its own, so that a wide thumbnail (two photographs)
    // does not shrink the graph.
    TDocBlock thumbnail = TDocBlock::PictureRow({Picture(r.Thumbnail, StrRes::ReportThumbnailCaption)}, 50.0);
    thumbnail.Share = 1.1;
    TDocBlock graph = TDocBlock::PictureRow({Picture(r.Graph, StrRes::ReportGraphCaption)}, 50.0);
    graph.Share = 0.8;
    blocks.push_back(TDocBlock::Row({std::move(thumbnail), std::move(graph), TDocBlock::Stack(std::move(settings), 1.0)}));

    std::vector<TDocBlock> measures{Heading(StrRes::ReportMeasuresHeading)};
    if (!r.Measures.Header.empty())
        measures.push_back(TDocBlock::Table(r.Measures.Header, r.Measures.Rows, {}, TDocTextStyle::Small));
    // A measures table of more than two columns gets a share of 1.2 against 1.0 for the results
    // text; with two or fewer the shares are equal. The heading stays even when there is no table.
    blocks.push_back(TDocBlock::Row(
        {TDocBlock::Stack({Heading(StrRes::ReportResultsHeading), TDocBlock::Fields(r.ResultsText)}, 1.0),
         TDocBlock::Stack(std::move(measures), r.Measures.Header.size() > 2 ? 1.2 : 1.0)}));

    if (!r.Notes.empty())
        blocks.push_back(
            TDocBlock::Stack({Heading(StrRes::ReportNotesHeading), TDocBlock::Text(TDocTextStyle::Body, r.Notes)}));
    return page;
}

// One pass over the rows fills the table, the counts and the two lists of remarks; the blocks are
// composed afterwards. Ten rows, two with an Error and one other with a NoPage, give 8 done, 2
// failed, two error lines and one line under the no-page heading.
TDocPage StudySummaryPage(const TStudySummary& summary) {
    int done = 0, failed = 0;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> errors, noPage;
    for (const TStudyReportRow& row : summary.Rows) {
        if (!row.Error.empty()) {
            ++failed;
            // Eight cells, six of them blank, keep the row as long as the header. The reason goes
            // to the list below the table.
            rows.push_back({row.Id, row.Side, "", "", "", "", "", ""});
            errors.push_back(Format(StrRes::ReportRowErrorFormat, {row.Id, row.Side, row.Error}));
            // Skips the rest, so a failed row's NoPage text is not listed and its figures are not
            // shown, even if set.
            continue;
        }
        ++done;
        if (!row.NoPage.empty()) noPage.push_back(Format(StrRes::ReportRowErrorFormat, {row.Id, row.Side, row.NoPage}));
        rows.push_back({row.Id, row.Side, Count(row.Cycles), Count(row.N), Optional(row.Spread, 5),
                        Optional(row.Voh, 5), Optional(row.ZScore, 3), row.EquivalentCycles});
    }

    TDocPage page;
    std::vector<TDocBlock>& blocks = page.Blocks;
    blocks.push_back(TDocBlock::Text(TDocTextStyle::Title, {std::string(StrRes::ReportStudyTitle)}));
    blocks.push_back(TDocBlock::Fields({Field(StrRes::ReportStudyLabel, summary.StudyName),
                                        Field(StrRes::ReportProgramLabel, Program(summary.ProgramVersion)),
                                        Field(StrRes::ReportMadeLabel, summary.MadeAt),
                                        Field(StrRes::ReportSpecimensLabel,
                                              Format(StrRes::ReportSpecimensDoneFormat, {done, failed}))}));
    blocks.push_back(TDocBlock::Table({StrRes::ReportColumnId, StrRes::ReportColumnSide, StrRes::ReportColumnCycles,
                                       StrRes::ReportColumnN, StrRes::ReportColumnSpread, StrRes::ReportColumnVoh,
                                       StrRes::ReportColumnZScore, StrRes::ReportColumnEquivalentCycles},
                                      std::move(rows), {TDocAlign::Left, TDocAlign::Left}));
    if (!errors.empty()) {
        blocks.push_back(Heading(StrRes::ReportErrorsHeading));
        blocks.push_back(TDocBlock::Text(TDocTextStyle::Body, std::move(errors)));
    }
    if (!noPage.empty()) {
        blocks.push_back(Heading(StrRes::ReportNoPageHeading));
        blocks.push_back(TDocBlock::Text(TDocTextStyle::Body, std::move(noPage)));
    }
    return page;
}

void WriteSpecimenReportPdf(const TSpecimenReport& report, TAtomicFile& file) {
    // Fetched first, so a missing writer throws before any page is composed.
    const TQtGuiFunctions& gui = PdfWriter();
    TDocument document;
    document.Title = std::string(StrRes::ReportSpecimenTitle) + " " + SpecimenName(report);
    document.Creator = Program(report.ProgramVersion);
    document.Footer = Format(StrRes::ReportFooterFormat,
                             {document.Creator, StrRes::ReportSpecimenTitle, SpecimenName(report)});
    document.PageCount = 1;
    // Holds a reference to the caller's report, so the callback is valid just for the duration of
    // this call.
    document.Page = [&report](std::size_t) { return SpecimenReportPage(report); };
    gui.WriteDocumentPdf(document, file);
}

// `pages` is taken as given and not compared with summary.Rows, so the caller has to make it agree
// with what `page` can deliver.
void WriteStudyReportPdf(const TStudySummary& summary, std::size_t pages,
                         const std::function<TSpecimenReport(std::size_t)>& page, TAtomicFile& file) {
    const TQtGuiFunctions& gui = PdfWriter();
    TDocument document;
    document.Title = std::string(StrRes::ReportStudyTitle) + " " + summary.StudyName;
    document.Creator = Program(summary.ProgramVersion);
    document.Footer = Format(StrRes::ReportFooterFormat, {document.Creator, StrRes::ReportStudyTitle, summary.StudyName});
    // One more for the summary: 12 specimen pages make 13, and 0 still gives the summary alone.
    document.PageCount = pages + 1;
    // Document page 0 is the summary, so document page 5 asks for page(4). The specimen's report
    // is a temporary that is gone once its blocks are made, which keeps one specimen's data at a
    // time here.
    document.Page = [&](std::size_t i) { return i == 0 ? StudySummaryPage(summary) : SpecimenReportPage(page(i - 1)); };
    gui.WriteDocumentPdf(document, file);
}

}  // namespace mixalys
