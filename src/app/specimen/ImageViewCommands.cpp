// The image view's commands: drawing, fitting, zooming, scrolling, the brush,
// clearing, Undo and Redo, scribble files.
#include "app/specimen/ImageViewCommands.h"

#include "app/specimen/CommandRules.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/StrokeProposalCommand.h"

#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/Rounding.h"
#include "common/StrRes.h"
#include "image/ImageErrors.h"
#include "image/Rescale.h"
#include "image/ScribbleFile.h"
#include "image/Scribbles.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace mixalys {

namespace {

// Wraps a text as an error with a single Close button, which is how the scribble file commands
// report a failure instead of throwing it.
TMessage ErrorMessage(std::string text) { return {TMessageKind::Error, TMessageButton::Close, std::move(text)}; }

// What PaintDisplay would draw with the current state and view.
TImageViewState::TShown ShownNow(const ProgramState& state, const TImageViewState& view) {
    // Valid is set here, so a stored record marked invalid compares unequal whatever else it
    // holds. The area depends on scroll positions, view size and zoom, so a change to the visible
    // part shows up in the comparison.
    return {true,
            VisibleSourceRect(view.ScrollHorz.Position, view.ScrollVert.Position, view.View.Width, view.View.Height,
                              state.ZoomFactor),
            state.ViewBitmap ? state.ViewBitmap->Width() : 0,
            state.ViewBitmap ? state.ViewBitmap->Height() : 0,
            state.BorderColour};
}

// The serials stand for the contents of picture, strokes and mask, which spares comparing the
// grids pixel by pixel. It works only if code that changes one of them also raises its serial;
// otherwise an outdated buffer would pass as current. Without a buffer both sizes are -1, which no
// real buffer has.
TImageViewState::TComposed ComposedNow(const ProgramState& state) {
    return {state.PictureSerial,
            state.ScribbleSerial,
            state.MaskSerial,
            state.BorderColour,
            state.ViewBitmap ? state.ViewBitmap->Width() : -1,
            state.ViewBitmap ? state.ViewBitmap->Height() : -1};
}

// Paints from the stroke's last disc to the view position (x, y), the rows
// it can change saved for the stroke first. Returns the picture pixels it
// may have changed.
TPixelRect PaintTo(ProgramState& state, TImageViewState& view, int x, int y, TBrushKeys keys) {
    // Zoom and scroll positions are read afresh for each position, so a scroll in the middle of a
    // stroke still puts the disc under the pointer.
    const TPixelPoint centre =
        BrushCentre(x, y, state.ZoomFactor, view.ScrollHorz.Position, view.ScrollVert.Position);
    const TPixelRect bounds = BrushSegmentBounds(view.LastBrushCentre, centre, state.ScribbleRadius,
                                                 state.ScribbleMap.Width(), state.ScribbleMap.Height());
    // This has to come before the painting: once the labels are overwritten, the old rows could no
    // longer be kept for Undo.
    view.Stroke.SaveRows(state.ScribbleMap, bounds.Top, bounds.Bottom);
    const TPixelRect changed = PaintBrushSegment(state.ScribbleMap, view.LastBrushCentre, centre, state.ScribbleRadius,
                                                 BrushLabel(keys.Shift, keys.Ctrl));
    // The next segment starts from here. Left at the old centre, later moves would fan out from
    // one point instead of following the mouse.
    view.LastBrushCentre = centre;
    ++state.ScribbleSerial;
    return changed;
}

// Stretches the composed view buffer over Screen again, as PaintDisplay
// would, for commands that change only the part shown (zoom, scroll).
void ShowComposedBuffer(ProgramState& state, TImageViewState& view) {
    // The short way is open only if the buffer was composed from exactly the present state. In the
    // other cases PaintDisplay does the whole work and copes with a missing buffer or picture
    // itself.
    if (!state.ViewBitmap || view.Composed != ComposedNow(state) || state.SourceBitmap.Empty()) {
        PaintDisplay(state, view);
        return;
    }
    // Invalid until both drawing steps below are done, so that leaving early makes the next brush
    // move redraw the whole view.
    view.Shown.Valid = false;
    const TImageViewState::TShown shown = ShownNow(state, view);
    if (view.Screen.Empty() || shown.Area.Empty()) return;
    StretchAreaAverage(*state.ViewBitmap, shown.Area, view.Screen);
    MarkThinDetails(view.Screen, shown.Area, state.ScribbleMap, state.ForegroundMask, state.BorderColour);
    view.Shown = shown;
}

// Redraws what the scribbles in `changed` alter, when the view shows what
// it showed at the last PaintDisplay; otherwise the whole view.
void RedrawScribbles(ProgramState& state, TImageViewState& view, TPixelRect changed) {
    // The buffer must hold everything else as it is now: only the strokes moved on.
    TImageViewState::TComposed now = ComposedNow(state);
    // The painting has already raised the stroke serial, say from 7 to 8, while Composed still
    // holds 7. Taking over the 7 leaves strokes out of the comparison, but picture, mask, border
    // colour and buffer size still count. Code that changes strokes outside `changed` must
    // therefore draw the whole view itself, or the buffer keeps old labels there.
    now.Strokes = view.Composed.Strokes;
    if (!view.Shown.Valid || !state.ViewBitmap || view.Shown != ShownNow(state, view) || view.Composed != now) {
        PaintDisplay(state, view);
        return;
    }
    TBitmap24& buffer = *state.ViewBitmap;
    // Composing `changed` alone is enough, since the test above showed that the rest of the buffer
    // is up to date.
    ComposeViewPixels(buffer, state.SourceBitmap, state.ScribbleMap, state.ForegroundMask, state.BorderColour,
                      changed);
    // Records the true stroke serial again, so that the next move, zoom or scroll finds the buffer
    // current.
    view.Composed = ComposedNow(state);
    const TPixelRect window =
        StretchedPixelsOf(changed, view.Shown.Area, view.Screen.Width(), view.Screen.Height());
    // Nothing of the change is in sight. The buffer already holds it, so a later scroll brings it
    // into view without composing again.
    if (window.Empty()) return;
    StretchAreaAverage(buffer, view.Shown.Area, view.Screen, window);
    MarkThinDetails(view.Screen, view.Shown.Area, state.ScribbleMap, state.ForegroundMask, state.BorderColour, window);
}

}  // namespace

bool PaintDisplay(ProgramState& state, TImageViewState& view) {
    // Cleared first, so that every early return below leaves Screen marked as not matching the
    // state, and a brush move then cannot redraw just a part of it.
    view.Shown.Valid = false;
    if (!state.ViewBitmap) return false;
    ComposeViewBuffer(*state.ViewBitmap, state.SourceBitmap, state.ScribbleMap, state.ForegroundMask,
                      state.BorderColour);
    // Recorded before the tests below, because the buffer is current even when there is nothing to
    // stretch onto the screen.
    view.Composed = ComposedNow(state);
    if (view.Screen.Width() != view.View.Width || view.Screen.Height() != view.View.Height)
        view.Screen.SetSize(view.View.Width, view.View.Height);
    const TImageViewState::TShown shown = ShownNow(state, view);
    if (state.SourceBitmap.Empty() || view.Screen.Empty() || shown.Area.Empty()) return false;
    StretchAreaAverage(*state.ViewBitmap, shown.Area, view.Screen);
    MarkThinDetails(view.Screen, shown.Area, state.ScribbleMap, state.ForegroundMask, state.BorderColour);
    view.Shown = shown;
    return true;
}

// The steps build on each other: FitView sets the zoom from the new size, the scroll bars need
// that zoom, and the drawing needs both. Without a buffer even the new size is not stored.
void FormResize(ProgramState& state, TImageViewState& view, TViewSize size) {
    if (!state.ViewBitmap) return;
    view.View = size;
    view.Screen.SetSize(size.Width, size.Height);
    FitView(state, size);
    AdjustScrollBars(state, view);
    PaintDisplay(state, view);
}

// ZoomFactor is picture pixels per screen pixel, so a view 400 wide at factor 2 covers 800 picture
// pixels. Call this after a change of zoom, view size or picture size and before drawing, because
// the visible area is taken from the bars' positions.
void AdjustScrollBars(const ProgramState& state, TImageViewState& view) {
    view.ScrollVert = FitScrollBar(view.ScrollVert, state.ImageHeight, view.View.Height, state.ZoomFactor);
    view.ScrollHorz = FitScrollBar(view.ScrollHorz, state.ImageWidth, view.View.Width, state.ZoomFactor);
}

void ActionZoomExecute(ProgramState& state, TImageViewState& view, bool zoomIn) {
    // The step is found from the current factor, not from ZoomStep, so zooming also goes on
    // correctly after "Fit All", which leaves ZoomStep alone.
    const TZoomChoice choice = ZoomOneStep(state.ZoomFactor, state.ZoomToFit, zoomIn);
    state.ZoomStep = choice.ZoomStep;
    state.ZoomFactor = choice.ZoomFactor;
    AdjustScrollBars(state, view);
    // Zoom does not enter into the composed buffer, so stretching it again is enough.
    ShowComposedBuffer(state, view);
}

void ActionZoomFitExecute(ProgramState& state, TImageViewState& view) {
    state.ZoomFactor = state.ZoomToFit;
    AdjustScrollBars(state, view);
    ShowComposedBuffer(state, view);
}

void ZoomAbout(ProgramState& state, TImageViewState& view, int x, int y, bool zoomIn) {
    // The picture point under (x, y) before, in picture pixels.
    const double px = static_cast<double>(x) * state.ZoomFactor + view.ScrollHorz.Position;
    const double py = static_cast<double>(y) * state.ZoomFactor + view.ScrollVert.Position;
    // The picture point had to be worked out before this, as the factor and then the scroll
    // positions are replaced.
    const TZoomChoice choice = ZoomOneStep(state.ZoomFactor, state.ZoomToFit, zoomIn);
    state.ZoomStep = choice.ZoomStep;
    state.ZoomFactor = choice.ZoomFactor;
    AdjustScrollBars(state, view);
    // Runs after AdjustScrollBars, which has set the new ranges and gone back to the corner. With
    // x = 100, factor 2 and position 50 the point is 250; at factor 1 the position becomes 250 -
    // 100 = 150, so the point is under x = 100 again. A bar that is not enabled keeps the position
    // it was just given.
    for (auto [setup, point, at] : {std::tuple{&view.ScrollHorz, px, x}, std::tuple{&view.ScrollVert, py, y}})
        if (setup->Enabled)
            setup->Position = ClampScrollPosition(*setup, RoundToInt<int>(point - static_cast<double>(at) * state.ZoomFactor));
    ShowComposedBuffer(state, view);
}

int ScrollHorzVertScroll(ProgramState& state, TImageViewState& view, TScrollBarKind bar, int requested) {
    TScrollBarSetup& setup = bar == TScrollBarKind::Horizontal ? view.ScrollHorz : view.ScrollVert;
    // With a maximum of 1000 and a page of 400, a request for 700 becomes 600. The caller gets
    // this value back and can set its own control to it.
    setup.Position = ClampScrollPosition(setup, requested);
    ShowComposedBuffer(state, view);
    return setup.Position;
}

void ScrollByWheel(ProgramState& state, TImageViewState& view, TScrollBarKind bar, int notches) {
    const TScrollBarSetup& setup = bar == TScrollBarKind::Horizontal ? view.ScrollHorz : view.ScrollVert;
    if (!setup.Enabled || notches == 0) return;
    // Integer division gives 0 for a page below 8 pixels, and the wheel would then do nothing;
    // hence the lower limit of 1.
    const int step = std::max(1, setup.PageSize / 8);
    // Positive notches lower the position: from 300 with a page of 400, two notches lead to 300 -
    // 2 x 50 = 200. Clamping is left to the scroll command.
    ScrollHorzVertScroll(state, view, bar, setup.Position - notches * step);
}

void MainImageMouseDown(ProgramState& state, TImageViewState& view, int x, int y, TBrushKeys keys) {
    // A second button pressed during a stroke continues it: the stroke's
    // undo step keeps what it painted before.
    if (state.Scribbling) return;
    state.Scribbling = true;
    // The recorder starts on the map as it is before the first disc, so the undo step covers the
    // press as well as the moves.
    view.Stroke.Begin(state.ScribbleMap);
    view.LastBrushCentre = BrushCentre(x, y, state.ZoomFactor, view.ScrollHorz.Position, view.ScrollVert.Position);
    // The press paints where it is; the moves join on from there.
    const TPixelRect bounds = BrushBounds(view.LastBrushCentre, state.ScribbleRadius, state.ScribbleMap.Width(),
                                          state.ScribbleMap.Height());
    view.Stroke.SaveRows(state.ScribbleMap, bounds.Top, bounds.Bottom);
    // A single disc, not a segment: LastBrushCentre has only just been set, and joining to the
    // previous stroke's end would draw a line across the picture.
    PaintBrushDisc(state.ScribbleMap, view.LastBrushCentre, state.ScribbleRadius, BrushLabel(keys.Shift, keys.Ctrl));
    ++state.ScribbleSerial;
    PaintDisplay(state, view);  // anything may have changed since the last stroke
}

bool MainImageMouseMove(ProgramState& state, TImageViewState& view, int x, int y, TBrushKeys keys) {
    if (!state.Scribbling) return false;
    // PaintTo runs first, as the argument, so the redraw sees the new labels and the raised
    // serial.
    RedrawScribbles(state, view, PaintTo(state, view, x, y, keys));
    return true;
}

void MainImageMouseUp(ProgramState& state, TImageViewState& view, int x, int y, TBrushKeys keys) {
    // Must come while Scribbling is still true; otherwise the move would return at once and the
    // last piece up to the release would be missing. Without a stroke in progress it does nothing.
    MainImageMouseMove(state, view, x, y, keys);
    state.Scribbling = false;
    // The stroke may have been cancelled since the press, as ReplaceStrokes does, or there was no
    // press at all. Then there is no step to add.
    if (view.Stroke.Active()) view.History.Push(state.ScribbleMap, view.Stroke.Finish(state.ScribbleMap));
}

void ActionClearScribble(ProgramState& state, TImageViewState& view, int tag) {
    // The step is made from the labels about to be erased, so it has to precede the clearing.
    view.History.Push(state.ScribbleMap, ClearingStep(state.ScribbleMap, tag));
    ClearScribbles(state.ScribbleMap, tag);
    ++state.ScribbleSerial;
    PaintDisplay(state, view);
}

bool ActionUndoExecute(ProgramState& state, TImageViewState& view) {
    // Scribbling is tested first, so the history is not touched during a stroke, whose recorder
    // relies on the map it has been saving rows from.
    if (state.Scribbling || !view.History.Undo(state.ScribbleMap)) return false;
    ++state.ScribbleSerial;
    PaintDisplay(state, view);
    return true;
}

bool ActionRedoExecute(ProgramState& state, TImageViewState& view) {
    if (state.Scribbling || !view.History.Redo(state.ScribbleMap)) return false;
    ++state.ScribbleSerial;
    PaintDisplay(state, view);
    return true;
}

void SetBorderColour(ProgramState& state, TImageViewState& view, TBgrColour colour) {
    state.BorderColour = colour;
    PaintDisplay(state, view);
}

void AfterImageOpened(ProgramState& state, TImageViewState& view) {
    // The old steps belong to the former picture's grid and must not be applied to the new one.
    view.History.Clear();
    view.Stroke.Cancel();
    AdjustScrollBars(state, view);
    PaintDisplay(state, view);
}

TOpenReport OpenPictures(ProgramState& state, TImageViewState& view, const std::vector<std::filesystem::path>& files,
                         std::optional<TViewSize> viewSize) {
    TOpenReport report = OpenImages(state, files, viewSize);
    // Also true for an empty report. Returning here keeps the history and scroll positions of the
    // picture that is still open.
    if (std::none_of(report.begin(), report.end(), [](const TOpenedFile& f) { return f.Used; })) return report;
    // A large picture at full size gets a brush it shows, when the user asked for that.
    if (state.ScaleBrush && !state.RescaleImage)
        state.ScribbleRadius = BrushRadiusForPicture(state.ImageWidth, state.ImageHeight);
    AfterImageOpened(state, view);
    return report;
}

bool ProposesOnOpening(const ProgramState& state, bool strokesFollow) {
    // A width of 0 means that no picture is open, as ClosePicture leaves it. The strokes are
    // looked at only after these cheaper tests.
    if (!state.ProposeStrokesOnOpening || strokesFollow || state.ImageWidth <= 0) return false;
    const TStrokeKinds kinds = StrokeKindsOf(state.ScribbleMap);
    return !kinds.Gum && !kinds.Background;
}

void ClosePicture(ProgramState& state, TImageViewState& view) {
    state.SourceBitmap = TBitmap24();
    state.ImageWidth = 0;
    state.ImageHeight = 0;
    state.PixelRGB.Clear();
    state.PixelColours.Clear();
    state.ScribbleMap.Clear();
    state.ForegroundMask.Clear();
    state.ImageFileName1.clear();
    state.ImageFileName2.clear();
    state.Photographs.clear();
    state.PhotographPixelsPerWorkingX = state.PhotographPixelsPerWorkingY = 1.0;
    state.PhotographPlaces.clear();
    state.ImageSizeCaption.clear();
    state.Scribbling = false;
    // The serials go up instead of back to 0, so that a record made from an earlier picture cannot
    // match the state by chance.
    ++state.PictureSerial;
    ++state.ScribbleSerial;
    ++state.MaskSerial;
    ForgetResults(state);
    view.History.Clear();
    view.Stroke.Cancel();
}

std::string ActionProposeStrokes(ProgramState& state, TImageViewState& view) {
    // During a stroke nothing happens and the text is empty, just as after a success, so the
    // caller cannot tell the two apart by it.
    if (state.Scribbling) return {};
    TStrokeProposal proposal = ProposeStrokesFor(state);
    if (!proposal.Made()) return proposal.Refusal;
    ReplaceStrokes(state, view, std::move(proposal.Strokes));
    return {};
}

void ReplaceStrokes(ProgramState& state, TImageViewState& view, T2DIntegerArray labels) {
    // One step of the history, so that strokes painted before stay within reach.
    view.Stroke.Cancel();
    // Needs both the old and the new labels, so it comes before the move below empties `labels`.
    // What an unfinished stroke had painted is still in the map and so belongs to the state Undo
    // returns to.
    view.History.Push(state.ScribbleMap, ReplacingStep(state.ScribbleMap, labels));
    state.ScribbleMap = std::move(labels);
    ++state.ScribbleSerial;
    PaintDisplay(state, view);
}

std::optional<TMessage> LoadScribbles(ProgramState& state, TImageViewState& view,
                                      const std::filesystem::path& fileName) {
    T2DIntegerArray labels;
    try {
        // Read into a local grid, so a failure leaves map and history alone. Only EImageError
        // becomes a message; other exceptions go on to the caller.
        labels = ReadScribbleFileFor(fileName, state.ImageWidth, state.ImageHeight);
    } catch (const EImageError& e) {
        return ErrorMessage(e.what());
    }
    ReplaceStrokes(state, view, std::move(labels));
    return std::nullopt;
}

std::optional<TMessage> SaveScribbles(const ProgramState& state, const std::filesystem::path& fileName) {
    // The grid is empty when no picture is open, and then no file is touched.
    if (state.ScribbleMap.Empty()) return ErrorMessage(StrRes::NoImageForScribbles);
    try {
        SaveScribbleFile(fileName, state.ScribbleMap);
    } catch (const EFileError& e) {
        return ErrorMessage(Format(StrRes::CouldNotSaveScribblesFormat, {e.File.string(), e.Reason}));
    }
    return std::nullopt;
}

std::filesystem::path ProposedScribbleFileName(const std::string& imageFileName1) {
    if (imageFileName1.empty()) return {};
    const std::filesystem::path image(imageFileName1);
    // Only the last extension is dropped: "gum.v2.jpg" gives "gum.v2.scribbles.png".
    return image.parent_path() / (image.stem().string() + ".scribbles.png");
}

}  // namespace mixalys
