#pragma once
// Undo and Redo of scribble edits. Each brush stroke (press to release) and
// each clearing command is one step; a step keeps only the pixels it changed,
// as runs in scan order with their label before and after, so it restores
// the label grid exactly and a stroke costs a few kilobytes. Loading a
// scribble file is one step too; opening a picture empties the history.

#include "common/TypesMisc.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace mixalys {

// Pixels Start .. Start + Length - 1 (index y x width + x) went from label
// Old to label New.
struct TLabelRun {
    std::uint32_t Start = 0;
    std::uint32_t Length = 0;
    std::int32_t Old = 0;
    std::int32_t New = 0;
    friend bool operator==(const TLabelRun&, const TLabelRun&) = default;
};
using TScribbleStep = std::vector<TLabelRun>;

// The step that ClearScribbles(labels, tag) is about to make.
TScribbleStep ClearingStep(const T2DIntegerArray& labels, int tag);

// The step from `before` to `after` (a grid of the same size; nothing for
// grids of different sizes), such as loading a scribble file makes.
TScribbleStep ReplacingStep(const T2DIntegerArray& before, const T2DIntegerArray& after);

// Collects one stroke: the rows a brush is about to change are copied once,
// and at the end compared with what they became.
class TStrokeRecorder {
public:
    void Begin(const T2DIntegerArray& labels);
    bool Active() const { return m_active; }
    // Before rows top .. bottom-1 change. Does nothing unless Active().
    void SaveRows(const T2DIntegerArray& labels, int top, int bottom);
    // What the stroke changed (nothing when it changed no pixel).
    TScribbleStep Finish(const T2DIntegerArray& labels);
    void Cancel();

private:
    bool m_active = false;
    int m_width = 0;
    std::vector<int> m_slotOfRow;  // index into m_saved / width, or -1
    std::vector<int> m_savedRows;
    std::vector<std::int32_t> m_saved;
};

class TScribbleHistory {
public:
    // Keeps at most this many bytes of steps; the oldest go first. A single
    // step larger than that (only on pictures of tens of megapixels) cannot
    // be undone and empties the history.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    void Clear();
    // A new step of a grid of labels.Width() x labels.Height(), made after
    // the steps now undone (they are dropped). An empty step is ignored.
    void Push(const T2DIntegerArray& labels, TScribbleStep step);
    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_steps.size(); }
    // Restore the labels before the last step done / after the next step
    // undone. False, changing nothing, when there is none or `labels` is
    // not the grid the steps were made on.
    bool Undo(T2DIntegerArray& labels);
    bool Redo(T2DIntegerArray& labels);
    std::size_t Bytes() const { return m_bytes; }

private:
    bool Fits(const T2DIntegerArray& labels) const;

    std::deque<TScribbleStep> m_steps;
    std::size_t m_done = 0;  // steps 0 .. m_done-1 are in the grid
    std::size_t m_bytes = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace mixalys
