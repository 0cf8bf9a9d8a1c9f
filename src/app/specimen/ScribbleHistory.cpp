/*
 * Records scribble edits as runs of changed labels and plays them backward or forward on the label
 * grid. AddRowChanges makes the runs for a clearing command, a replaced grid and a brush stroke; a
 * stroke goes through TStrokeRecorder in the order Begin, SaveRows before each change, then Finish
 * or Cancel. TScribbleHistory keeps the steps in one deque split by m_done: those before it can be
 * undone, those from it on redone.
 */
#include "app/specimen/ScribbleHistory.h"

#include "image/Scribbles.h"

#include <algorithm>

namespace mixalys {

namespace {

// Appends the runs where `before` and `after` differ; `base` is the index of
// their first pixel.
void AddRowChanges(TScribbleStep& step, std::size_t base, const std::int32_t* before, const std::int32_t* after,
                   int width) {
    for (int x = 0; x < width;) {
        if (before[x] == after[x]) {
            ++x;
            continue;
        }
        const int start = x;
        // A run carries one old and one new label, so it ends when either changes: before 0 0 1 1
        // and after 2 2 2 1 give a run of two pixels from 0 to 2 and a run of one pixel from 1 to
        // 2.
        const std::int32_t oldLabel = before[x], newLabel = after[x];
        while (x < width && before[x] == oldLabel && after[x] == newLabel) ++x;
        step.push_back({static_cast<std::uint32_t>(base + start), static_cast<std::uint32_t>(x - start), oldLabel,
                        newLabel});
    }
}

std::size_t StepBytes(const TScribbleStep& step) { return step.size() * sizeof(TLabelRun); }

// Runs of one step do not overlap, so the same order serves undo and redo. Positions are not
// checked here; the callers test Fits first.
void Apply(const TScribbleStep& step, T2DIntegerArray& labels, bool undo) {
    std::int32_t* p = labels.Data();
    for (const TLabelRun& run : step) std::fill_n(p + run.Start, run.Length, undo ? run.Old : run.New);
}

}  // namespace

// Must be called before the labels are cleared, or no difference is left to find. The result is
// worked out on a copy of each row.
TScribbleStep ClearingStep(const T2DIntegerArray& labels, int tag) {
    TScribbleStep step;
    std::vector<std::int32_t> cleared(static_cast<std::size_t>(labels.Width()));
    for (int y = 0; y < labels.Height(); ++y) {
        const std::int32_t* row = labels.Row(y);
        for (int x = 0; x < labels.Width(); ++x) cleared[x] = ClearedByTag(row[x], tag) ? ScribbleNone : row[x];
        AddRowChanges(step, static_cast<std::size_t>(y) * labels.Width(), row, cleared.data(), labels.Width());
    }
    return step;
}

TScribbleStep ReplacingStep(const T2DIntegerArray& before, const T2DIntegerArray& after) {
    TScribbleStep step;
    if (before.Width() != after.Width() || before.Height() != after.Height()) return step;
    for (int y = 0; y < before.Height(); ++y)
        AddRowChanges(step, static_cast<std::size_t>(y) * before.Width(), before.Row(y), after.Row(y), before.Width());
    return step;
}

void TStrokeRecorder::Begin(const T2DIntegerArray& labels) {
    m_active = true;
    m_width = labels.Width();
    m_slotOfRow.assign(static_cast<std::size_t>(labels.Height()), -1);
    m_savedRows.clear();
    m_saved.clear();
}

void TStrokeRecorder::SaveRows(const T2DIntegerArray& labels, int top, int bottom) {
    if (!m_active || labels.Width() != m_width || labels.Height() != static_cast<int>(m_slotOfRow.size())) return;
    for (int y = std::max(top, 0); y < std::min(bottom, labels.Height()); ++y) {
        // The first copy counts: when the brush returns to a row, this stroke may have changed it
        // already, and a second copy would lose the labels from before.
        if (m_slotOfRow[y] >= 0) continue;
        m_slotOfRow[y] = static_cast<int>(m_savedRows.size());
        m_savedRows.push_back(y);
        m_saved.insert(m_saved.end(), labels.Row(y), labels.Row(y) + m_width);
    }
}

TScribbleStep TStrokeRecorder::Finish(const T2DIntegerArray& labels) {
    TScribbleStep step;
    if (m_active && labels.Width() == m_width && labels.Height() == static_cast<int>(m_slotOfRow.size())) {
        // Slots follow the order in which rows were saved, but a step needs scan order: rows 7 and
        // then 3 have slots 0 and 1, and are compared as 3 (slot 1), then 7 (slot 0).
        std::vector<int> rows = m_savedRows;
        std::sort(rows.begin(), rows.end());
        for (int y : rows)
            AddRowChanges(step, static_cast<std::size_t>(y) * m_width,
                          m_saved.data() + static_cast<std::size_t>(m_slotOfRow[y]) * m_width, labels.Row(y), m_width);
    }
    Cancel();
    return step;
}

void TStrokeRecorder::Cancel() {
    m_active = false;
    m_slotOfRow.clear();
    m_savedRows.clear();
    m_saved.clear();
    // clear() alone keeps the capacity; this asks for the memory back between strokes.
    m_saved.shrink_to_fit();
}

void TScribbleHistory::Clear() {
    m_steps.clear();
    m_done = 0;
    m_bytes = 0;
}

bool TScribbleHistory::Fits(const T2DIntegerArray& labels) const {
    return labels.Width() == m_width && labels.Height() == m_height;
}

void TScribbleHistory::Push(const T2DIntegerArray& labels, TScribbleStep step) {
    if (step.empty()) return;
    if (!Fits(labels)) {
        Clear();
        m_width = labels.Width();
        m_height = labels.Height();
    }
    // Undone steps lie at the back of the deque, so they must go before the new step is appended.
    while (m_steps.size() > m_done) {
        m_bytes -= StepBytes(m_steps.back());
        m_steps.pop_back();
    }
    if (StepBytes(step) > kMaxBytes) {
        Clear();
        return;
    }
    m_bytes += StepBytes(step);
    m_steps.push_back(std::move(step));
    m_done = m_steps.size();
    // The new step alone fits the limit, so the loop ends at the latest when only that step is
    // left, with m_done at 1.
    while (m_bytes > kMaxBytes) {
        m_bytes -= StepBytes(m_steps.front());
        m_steps.pop_front();
        --m_done;
    }
}

bool TScribbleHistory::Undo(T2DIntegerArray& labels) {
    if (!CanUndo() || !Fits(labels)) return false;
    // The last step done is at m_done - 1, so the count drops before the access; Redo reads the
    // step at m_done and raises the count after.
    Apply(m_steps[--m_done], labels, true);
    return true;
}

bool TScribbleHistory::Redo(T2DIntegerArray& labels) {
    if (!CanRedo() || !Fits(labels)) return false;
    Apply(m_steps[m_done++], labels, false);
    return true;
}

}  // namespace mixalys
