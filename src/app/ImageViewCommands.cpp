// The image view's commands: drawing, fitting, zooming, scrolling, the brush,
// clearing, Undo and Redo, scribble files.
#include "app/ImageViewCommands.h"

#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/ImageErrors.h"
#include "image/Rescale.h"
#include "image/ScribbleFile.h"
#include "image/Scribbles.h"

#include <utility>

namespace mixalys {

namespace {

TMessage ErrorMessage(std::string text) { return {TMessageKind::Error, TMessageButton::Close, std::move(text)}; }

// The rows a disc around `centre` can change are saved for the stroke, then
// the disc is painted.
void PaintAt(ProgramState& state, TImageViewState& view, int x, int y, TBrushKeys keys) {
    // Mouse positions are in view pixels; zoom and scroll positions turn them into picture pixels,
    // the units of the scribble map.
    const TPixelPoint centre =
        BrushCentre(x, y, state.ZoomFactor, view.ScrollHorz.Position, view.ScrollVert.Position);
    const TPixelRect bounds = BrushBounds(centre, state.ScribbleRadius, state.ScribbleMap.Width(),
                                          state.ScribbleMap.Height());
    // The rows are saved before the disc is painted, as their old labels are needed to undo the
    // stroke.
    view.Stroke.SaveRows(state.ScribbleMap, bounds.Top, bounds.Bottom);
    PaintBrushDisc(state.ScribbleMap, centre, state.ScribbleRadius, BrushLabel(keys.Shift, keys.Ctrl));
}

}  // namespace

// Rebuilds the view buffer from picture, scribbles, mask and border colour, then scales its
// visible part to the screen bitmap. The result is true only when the screen was redrawn; without
// a buffer, a picture or a visible area it is false.
bool PaintDisplay(ProgramState& state, TImageViewState& view) {
    if (!state.ViewBitmap) return false;
    ComposeViewBuffer(*state.ViewBitmap, state.SourceBitmap, state.ScribbleMap, state.ForegroundMask,
                      state.BorderColour);
    // The screen bitmap is resized only when the view's size differs, so the repaints during a
    // stroke reuse it.
    if (view.Screen.Width() != view.View.Width || view.Screen.Height() != view.View.Height)
        view.Screen.SetSize(view.View.Width, view.View.Height);
    if (state.SourceBitmap.Empty() || view.Screen.Empty()) return false;
    const TPixelRect area = VisibleSourceRect(view.ScrollHorz.Position, view.ScrollVert.Position, view.View.Width,
                                              view.View.Height, state.ZoomFactor);
    if (area.Empty()) return false;
    StretchAreaAverage(*state.ViewBitmap, area, view.Screen);
    return true;
}

// A resize always returns to the fitted zoom, whatever zoom was chosen before. The scroll bars
// depend on that zoom and the painting on the scroll bars, so the three steps keep this order.
void FormResize(ProgramState& state, TImageViewState& view, TViewSize size) {
    if (!state.ViewBitmap) return;
    view.View = size;
    view.Screen.SetSize(size.Width, size.Height);
    const TViewFit fit = ComputeViewFit(state.ImageWidth, state.ImageHeight, size);
    state.ViewBitmap->SetSize(fit.BufferWidth, fit.BufferHeight, 255);
    state.ZoomToFit = fit.ZoomToFit;
    state.ZoomFactor = state.ZoomToFit;
    AdjustScrollBars(state, view);
    PaintDisplay(state, view);
}

// Call this after a change of zoom, view size or picture size and before PaintDisplay, which takes
// the visible rectangle from the bar positions.
void AdjustScrollBars(const ProgramState& state, TImageViewState& view) {
    view.ScrollVert = FitScrollBar(view.ScrollVert, state.ImageHeight, view.View.Height, state.ZoomFactor);
    view.ScrollHorz = FitScrollBar(view.ScrollHorz, state.ImageWidth, view.View.Width, state.ZoomFactor);
}

void ActionZoomExecute(ProgramState& state, TImageViewState& view, bool zoomIn) {
    const TZoomChoice choice = ZoomOneStep(state.ZoomFactor, state.ZoomToFit, zoomIn);
    state.ZoomStep = choice.ZoomStep;
    state.ZoomFactor = choice.ZoomFactor;
    AdjustScrollBars(state, view);
    PaintDisplay(state, view);
}

// ZoomStep keeps its old value here; the next zoom step is worked out from ZoomFactor and
// ZoomToFit, so it starts from the fitted zoom.
void ActionZoomFitExecute(ProgramState& state, TImageViewState& view) {
    state.ZoomFactor = state.ZoomToFit;
    AdjustScrollBars(state, view);
    PaintDisplay(state, view);
}

// Returns the position really taken, which differs from the requested one when that had to be
// clamped, so that the caller can set its bar to match.
int ScrollHorzVertScroll(ProgramState& state, TImageViewState& view, TScrollBarKind bar, int requested) {
    TScrollBarSetup& setup = bar == TScrollBarKind::Horizontal ? view.ScrollHorz : view.ScrollVert;
    setup.Position = ClampScrollPosition(setup, requested);
    PaintDisplay(state, view);
    return setup.Position;
}

// Nothing is painted yet: the first disc comes with the next move or the release. Begin must come
// first because PaintAt saves rows into the stroke.
void MainImageMouseDown(ProgramState& state, TImageViewState& view) {
    state.Scribbling = true;
    view.Stroke.Begin(state.ScribbleMap);
}

// Paints one disc at the reported point and returns true, or does nothing and returns false when
// no stroke is under way.
bool MainImageMouseMove(ProgramState& state, TImageViewState& view, int x, int y, TBrushKeys keys) {
    if (!state.Scribbling) return false;
    PaintAt(state, view, x, y, keys);
    PaintDisplay(state, view);
    return true;
}

void MainImageMouseUp(ProgramState& state, TImageViewState& view, int x, int y, TBrushKeys keys) {
    // The release paints a last disc, so a click without movement still leaves a mark. It must run
    // before Scribbling is cleared, or the move would be ignored.
    MainImageMouseMove(state, view, x, y, keys);
    state.Scribbling = false;
    // A stroke cancelled meanwhile, as AfterImageOpened and LoadScribbles do, adds no undo step.
    if (view.Stroke.Active()) view.History.Push(state.ScribbleMap, view.Stroke.Finish(state.ScribbleMap));
}

void ActionClearScribble(ProgramState& state, TImageViewState& view, int tag) {
    // The undo step is taken from the map while it still holds the labels that the next call
    // removes.
    view.History.Push(state.ScribbleMap, ClearingStep(state.ScribbleMap, tag));
    ClearScribbles(state.ScribbleMap, tag);
    PaintDisplay(state, view);
}

bool ActionUndoExecute(ProgramState& state, TImageViewState& view) {
    // Undo is refused during a stroke, since the rows saved for that stroke would no longer match
    // the map.
    if (state.Scribbling || !view.History.Undo(state.ScribbleMap)) return false;
    PaintDisplay(state, view);
    return true;
}

bool ActionRedoExecute(ProgramState& state, TImageViewState& view) {
    if (state.Scribbling || !view.History.Redo(state.ScribbleMap)) return false;
    PaintDisplay(state, view);
    return true;
}

void SetBorderColour(ProgramState& state, TImageViewState& view, TBgrColour colour) {
    state.BorderColour = colour;
    PaintDisplay(state, view);
}

void AfterImageOpened(ProgramState& state, TImageViewState& view) {
    // The undo steps and any open stroke belong to the former picture's scribble map and must not
    // be applied to the new one.
    view.History.Clear();
    view.Stroke.Cancel();
    AdjustScrollBars(state, view);
    PaintDisplay(state, view);
}

std::optional<TMessage> LoadScribbles(ProgramState& state, TImageViewState& view,
                                      const std::filesystem::path& fileName) {
    // The file is read into a local grid, so a decoding error or a wrong size leaves the current
    // scribbles and their history as they were.
    T2DIntegerArray labels;
    try {
        labels = ReadScribbleFile(fileName);
    } catch (const EImageError& e) {
        return ErrorMessage(e.what());
    }
    if (labels.Width() != state.ImageWidth || labels.Height() != state.ImageHeight)
        return ErrorMessage(Format(StrRes::ScribbleFileSizeFormat, {fileName.string(), labels.Width(),
                                                                    labels.Height(), state.ImageWidth,
                                                                    state.ImageHeight}));
    state.ScribbleMap = std::move(labels);
    // The replaced map takes its undo steps with it, so loading cannot be undone.
    view.History.Clear();
    view.Stroke.Cancel();
    PaintDisplay(state, view);
    return std::nullopt;
}

// No value means success. Only EFileError becomes a message; other exceptions pass to the caller.
std::optional<TMessage> SaveScribbles(const ProgramState& state, const std::filesystem::path& fileName) {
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
    // Only the last extension is replaced: "photos/gum.a.jpg" gives "photos/gum.a.scribbles.png".
    return image.parent_path() / (image.stem().string() + ".scribbles.png");
}

}  // namespace mixalys
