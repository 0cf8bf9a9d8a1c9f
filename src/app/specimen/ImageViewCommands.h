#pragma once
// The image view's commands on the program state: drawing the view, fitting
// and zooming, the scroll bars, the scribble brush, clearing, Undo and Redo,
// and scribble files. The window's view widget owns one TImageViewState and
// passes it with the program state; these functions never touch a widget, so
// every rule is testable without a window.

#include "app/specimen/ImageCommands.h"
#include "app/specimen/ProgramState.h"
#include "app/specimen/ScribbleHistory.h"
#include "common/Bitmap24.h"
#include "common/Message.h"
#include "image/ImagePreparation.h"
#include "image/Scribbles.h"
#include "image/ViewComposition.h"
#include "image/ViewGeometry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

// What the view widget holds besides the program state: its size, its
// scroll bars (the widget mirrors them into its own controls), the bitmap it
// shows and the scribble history.
struct TImageViewState {
    TViewSize View;  // the view's size in screen pixels (vw x vh)
    TScrollBarSetup ScrollHorz;
    TScrollBarSetup ScrollVert;
    // The view's own bitmap, vw x vh, drawn 1:1 at the view's top-left
    // corner; rows of blue, green, red bytes without padding.
    TBitmap24 Screen;
    TScribbleHistory History;
    TStrokeRecorder Stroke;  // the stroke of the button held down
    // The picture pixel of the stroke's last disc, which the next brush
    // position is joined to.
    TPixelPoint LastBrushCentre;
    // What the view buffer was last composed from, so that zooming and
    // scrolling only stretch it again.
    struct TComposed {
        std::uint64_t Picture = 0, Strokes = 0, Mask = 0;
        TBgrColour Border{};
        int Width = -1, Height = -1;
        friend bool operator==(const TComposed&, const TComposed&) = default;
    } Composed;
    // How PaintDisplay last drew Screen. While a stroke goes on and none of
    // this has changed, a brush move redraws only the pixels it touched.
    struct TShown {
        bool Valid = false;
        TPixelRect Area;  // the visible rectangle of the view buffer
        int BufferWidth = 0, BufferHeight = 0;
        TBgrColour Border{};
        friend bool operator==(const TShown&, const TShown&) = default;
    } Shown;
};

enum class TScrollBarKind { Horizontal, Vertical };

// Modifier keys held during a brush move.
struct TBrushKeys {
    bool Shift = false;
    bool Ctrl = false;
};

// Recomposes ViewBitmap and stretches its visible part (top-left at the
// scroll positions, Round(vw x ZoomFactor) x Round(vh x ZoomFactor)) over
// view.Screen. Does nothing while ViewBitmap does not exist; leaves Screen
// as it is while there is no picture. True when Screen was redrawn.
bool PaintDisplay(ProgramState& state, TImageViewState& view);

// The view got the size `size`: Screen takes it, ViewBitmap and ZoomToFit
// are fitted again, ZoomFactor := ZoomToFit, the scroll bars are set up and
// the view drawn. Does nothing while ViewBitmap does not exist.
void FormResize(ProgramState& state, TImageViewState& view, TViewSize size);

// Both bars for the current ZoomFactor (vertical first), scrolled to the
// picture's top-left corner.
void AdjustScrollBars(const ProgramState& state, TImageViewState& view);

// Zoom In (zoomIn) or Zoom Out one step of ZoomTable (ZoomStep and
// ZoomFactor, never above ZoomToFit), then the bars and the view.
void ActionZoomExecute(ProgramState& state, TImageViewState& view, bool zoomIn);

// "Fit All": ZoomFactor := ZoomToFit, then the bars and the view.
void ActionZoomFitExecute(ProgramState& state, TImageViewState& view);

// Zoom In or Out one step (as ActionZoomExecute) about the view position
// (x, y): the picture point under it stays there, as far as the scroll
// bars' ranges let it.
void ZoomAbout(ProgramState& state, TImageViewState& view, int x, int y, bool zoomIn);

// The wheel on the picture: `notches` (positive: up or left) scroll the bar
// by an eighth of its page each, at least one picture pixel; then the view.
void ScrollByWheel(ProgramState& state, TImageViewState& view, TScrollBarKind bar, int notches);

// A scroll event of either bar, thumb dragging included: the requested
// position is clamped to 0 .. Maximum - PageSize and taken, the view drawn.
// Returns the position taken.
int ScrollHorzVertScroll(ProgramState& state, TImageViewState& view, TScrollBarKind bar, int requested);

// The brush. A press starts a stroke (Scribbling) and paints a disc of
// ScribbleRadius around the picture pixel under the view position (x, y)
// with label 1, 2 with Shift, 0 with Ctrl; each move while it lasts paints
// discs along the way from the last disc to the pixel under its position
// (PaintBrushSegment: a continuous line however fast the mouse went) and
// draws the view; the release paints up to its own position first and ends
// the stroke, which becomes one step of the history. The mouse button plays
// no part; a second press during a stroke continues it. The press draws the
// whole view; the moves only the screen pixels that their discs changed, the
// same pixels as a whole PaintDisplay, as long as nothing else changed the
// view meanwhile (every command here that does draws the whole view again).
void MainImageMouseDown(ProgramState& state, TImageViewState& view, int x, int y, TBrushKeys keys);
// False when not scribbling (nothing painted).
bool MainImageMouseMove(ProgramState& state, TImageViewState& view, int x, int y, TBrushKeys keys);
void MainImageMouseUp(ProgramState& state, TImageViewState& view, int x, int y, TBrushKeys keys);

// "Clear Foreground" (tag 1), "Clear Background" (2), "Clear All" (any
// other tag): one step of the history; the mask stays. Then the view.
void ActionClearScribble(ProgramState& state, TImageViewState& view, int tag);

// Undo / Redo one step of the history and draw the view. False, changing
// nothing, when there is no such step or a stroke is in progress.
bool ActionUndoExecute(ProgramState& state, TImageViewState& view);
bool ActionRedoExecute(ProgramState& state, TImageViewState& view);

// "Border Colour..." once the user chose a colour: stored, view drawn.
void SetBorderColour(ProgramState& state, TImageViewState& view, TBgrColour colour);

// After the open command has set up a new picture (OpenImages returned):
// empties the history, sets up the scroll bars and draws the view.
void AfterImageOpened(ProgramState& state, TImageViewState& view);

// The open command with its view: OpenImages, then, when a photograph was
// used, the brush fitted to a large picture opened unscaled (ScaleBrush:
// ScribbleRadius from BrushRadiusForPicture) and AfterImageOpened. The
// report says what became of each file; nothing changes when none was used.
TOpenReport OpenPictures(ProgramState& state, TImageViewState& view, const std::vector<std::filesystem::path>& files,
                         std::optional<TViewSize> viewSize);

// Whether a picture just opened gets proposed strokes: "Propose Strokes on
// Opening" is on, no strokes are about to be loaded for it
// (`strokesFollow`), and it has none.
bool ProposesOnOpening(const ProgramState& state, bool strokesFollow);

// Empties the state of its picture (as at start: no picture, no strokes,
// no mask, no results) and the view of its history. The next picture opened
// is a new one to every rule that compares pictures.
void ClosePicture(ProgramState& state, TImageViewState& view);

// `labels` (a grid of the picture's size) replace ScribbleMap in one step of
// the history.
void ReplaceStrokes(ProgramState& state, TImageViewState& view, T2DIntegerArray labels);

// "Propose Strokes": the strokes the program proposes for the picture
// (ProposeStrokesFor) replace ScribbleMap in one step of the history, as a
// loaded scribble file does. Returns an empty text; or why nothing was
// proposed (a clause), and then nothing changes.
std::string ActionProposeStrokes(ProgramState& state, TImageViewState& view);

// "Load Scribbles...": the file's strokes replace ScribbleMap in one step of
// the history (Undo brings the strokes before it back). A file that cannot be
// read, or whose size is not the working picture's, changes nothing and gives
// the error message to show.
std::optional<TMessage> LoadScribbles(ProgramState& state, TImageViewState& view,
                                      const std::filesystem::path& fileName);

// "Save Scribbles...": writes ScribbleMap as a scribble file, whole or not at
// all. The error message to show, if any.
std::optional<TMessage> SaveScribbles(const ProgramState& state, const std::filesystem::path& fileName);

// The name the save dialog proposes: "<base name of the first photograph>
// .scribbles.png" in its folder, so "/photos/gum 3.jpg" gives
// "/photos/gum 3.scribbles.png". Empty when no photograph is open.
std::filesystem::path ProposedScribbleFileName(const std::string& imageFileName1);

}  // namespace mixalys
