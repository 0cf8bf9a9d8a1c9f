// Documents (image/Document.h) written as PDF through Qt's PDF writer: A4
// portrait sheets, the blocks of each page laid out from the top down, text
// as text with the fonts embedded, pictures embedded without loss.

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "qtgui/QtGui.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QIODevice>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace mixalys {

namespace {

// Lays a TDocument out on A4 sheets and writes it as PDF into a TAtomicFile. WriteDocumentPdf puts
// a QPdfWriter on top of a TFileDevice and hands the pages one by one to TPdfSheets, which moves a
// cursor, m_y, down the current sheet. Measuring and painting a block run through the same code
// with a flag, so the decision to begin a new sheet rests on the height that is then drawn. Tables
// at the top level may break between rows, while other blocks move whole to the next sheet.
// Lengths inside are device units, converted from millimetres by Mm().
constexpr int kResolution = 600;  // device units per inch
// 600 / 25.4 is about 23.62 units, so the 210 mm of the sheet's width come to about 4961 units.
constexpr double kUnitsPerMm = kResolution / 25.4;
constexpr double kPageWidthMm = 210.0, kPageHeightMm = 297.0;
constexpr double kSideMarginMm = 14.0, kTopMarginMm = 12.0, kBottomMarginMm = 16.0;
constexpr double kBlockGapMm = 3.0;    // between blocks one under another
constexpr double kColumnGapMm = 6.0;   // between children of a row, and pictures side by side
constexpr double kCellPaddingMm = 1.2;  // left and right of a table cell
constexpr double kRowPaddingMm = 0.5;   // above and below a table row
// The least height offered to a picture block that takes the sheet's rest. Where less is left, the
// block comes out too high for the sheet and WritePage moves it to the next one.
constexpr double kSmallestFillMm = 40.0;
// What a block may reach beyond the sheet's foot: less than a pixel in
// print, more than the sums of heights are off by.
constexpr double kSlack = 0.2 * kUnitsPerMm;

double Mm(double mm) { return mm * kUnitsPerMm; }

// The PDF goes straight into the file; the file's exception is kept and
// thrown again once Qt's writer has returned, so it never crosses Qt's code.
class TFileDevice : public QIODevice {
public:
    // QIODevice::write refuses a device that is not open, so it is opened here already, for
    // writing only.
    explicit TFileDevice(TAtomicFile& file) : m_file(file) { open(QIODevice::WriteOnly); }
    // To be called after the QPdfWriter is gone, because finishing the PDF still writes to the
    // device.
    void ThrowIfFailed() const {
        if (m_error) std::rethrow_exception(m_error);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // After the first failure nothing more reaches the file, and the first exception is the
        // one kept.
        if (m_error) return -1;
        try {
            m_file.Write(data, static_cast<std::size_t>(size));
        } catch (...) {
            // Qt sees only the -1 of a failed write; the exception itself waits here for
            // ThrowIfFailed.
            m_error = std::current_exception();
            return -1;
        }
        return size;
    }

private:
    TAtomicFile& m_file;
    std::exception_ptr m_error;
};

// Converts without asking PdfCarries; ToQString uses it for the substitute text it puts in place
// of a character.
QString ToQStringPlain(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Whether the PDF carries the code point as text: a glyph in the fonts
// Qt falls back on (without one a box is drawn and a reader finds nothing),
// and a code that Qt's writer maps back to text, which it does for none
// outside the Basic Multilingual Plane (an emoji would be lost on copying).
bool PdfCarries(char32_t c) {
    // ASCII needs no layout to be tried. This also lets the tab through unchanged, on which
    // SplitTabs relies.
    if (c < 0x80) return true;
    if (c > 0xFFFF) return false;
    static std::mutex mutex;
    static std::unordered_map<char32_t, bool> known;
    // The lock is held over lookup, layout and insertion, so the shared map is never touched by
    // two threads at once and a code point is laid out only the first time it is met.
    const std::lock_guard lock(mutex);
    if (const auto it = known.find(c); it != known.end()) return it->second;
    QTextLayout layout(QString(QChar(static_cast<char16_t>(c))), QFont());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool carried = true;
    // Glyph index 0 is the font's sign for a missing character; a single one among the runs is
    // enough to count the code point as not carried.
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes()) carried = carried && glyph != 0;
    return known[c] = carried;
}

// The text as the PDF shows it: a character it cannot carry is written as
// its code point ("[U+1F9B7]"), so that an identifier keeps every character
// visibly and in what a reader copies.
QString ToQString(const std::string& text) {
    const QString utf16 = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Taken as whole code points, not UTF-16 units: U+1F9B7 is one entry here, where the QString
    // holds two surrogates.
    const QList<uint> codes = utf16.toUcs4();
    // The usual case: nothing has to be replaced and the text goes out unchanged.
    if (std::all_of(codes.begin(), codes.end(), [](uint c) { return PdfCarries(c); })) return utf16;
    QString shown;
    for (const uint c : codes) {
        if (PdfCarries(c)) {
            const char32_t code = c;
            shown += QString::fromUcs4(&code, 1);
        } else {
            // Hexadecimal in capitals, padded to four digits: 0xAD gives "00AD", while 0x1F9B7
            // keeps its five digits.
            shown += ToQStringPlain(Format(StrRes::PdfMissingCharacterFormat,
                                           {QString::number(c, 16).toUpper().rightJustified(4, u'0').toStdString()}));
        }
    }
    return shown;
}

// Copies row by row through ScanLine and scanLine, since QImage pads its rows to whole 32-bit
// words. The bitmap has blue first and Format_RGB888 red first, so the outer two bytes change
// places. A QImage without pixels is null and ends in bad_alloc; PlacePictures passes over empty
// bitmaps before it calls this.
QImage ToQImage(const TBitmap24& bitmap) {
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
    if (image.isNull()) throw std::bad_alloc();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* src = bitmap.ScanLine(y);
        uchar* dst = image.scanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return image;
}

// Empty parts are kept, so the result has at least one entry even for an empty line, and
// PlaceFields may read parts[0] without a check. "a", tab, tab, "b" gives three parts, the middle
// one empty.
std::vector<QString> SplitTabs(const std::string& line) {
    std::vector<QString> parts;
    for (const QString& part : ToQString(line).split(QLatin1Char('\t'))) parts.push_back(part);
    return parts;
}

// Holds the painter and the place on the current sheet. The writer and the document are only
// referred to and must outlive the object. The writer needs its resolution and page layout before
// this is constructed, because the constructor begins painting; after that come the WritePage
// calls and End() last.
class TPdfSheets {
public:
    TPdfSheets(QPdfWriter& writer, const TDocument& document) : m_writer(writer), m_document(document) {
        // Sizes are in points here; Lay and the metrics turn them into device units by binding the
        // font to the writer.
        m_body.setPointSizeF(8.5);
        m_small = m_body;
        m_small.setPointSizeF(7.0);
        m_heading = m_body;
        m_heading.setPointSizeF(10.5);
        m_heading.setBold(true);
        m_title = m_body;
        m_title.setPointSizeF(15.0);
        m_title.setBold(true);
        if (!m_painter.begin(&m_writer)) throw std::runtime_error("the PDF writer cannot be started");
        // Pictures are evidence: embedded as they are, not as JPEG.
        m_painter.setRenderHint(QPainter::LosslessImageRendering, true);
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    }

    // Each page of the document begins on a sheet of its own and runs on over as many as it needs.
    void WritePage(const TDocPage& page) {
        NewSheet();
        const std::vector<TDocBlock>& blocks = page.Blocks;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const TDocBlock& block = blocks[i];
            // If the block then goes to a new sheet, NewSheet sets m_y afresh, so this gap is
            // dropped and no sheet begins with one.
            if (i > 0) m_y += Mm(kBlockGapMm);
            // Handled apart because it can break between rows; PaintFlowingTable moves m_y itself.
            if (block.Kind == TDocBlock::TKind::Table) {
                PaintFlowingTable(block);
                continue;
            }
            double fill = 0.0;
            // A picture block without a height of its own takes what the blocks after it leave.
            // Bottom() is at 281 mm: with m_y at 100 mm and 50 mm needed below, gaps included, the
            // fill is 131 mm.
            if (block.Kind == TDocBlock::TKind::Pictures && block.HeightMm <= 0.0)
                fill = std::max(Mm(kSmallestFillMm), Bottom() - m_y - RestHeight(blocks, i + 1));
            const double height = Measure(block, Width(), fill);
            // A block already at the top of a sheet is painted there even if it is too high, since
            // a new sheet would give it no more room and would leave an empty one behind.
            if (m_y + height > Bottom() + kSlack && m_y > Top()) {
                NewSheet();
                // The room left on the old sheet no longer counts, so the fill is worked out again
                // from the new m_y.
                if (fill > 0.0) fill = std::max(Mm(kSmallestFillMm), Bottom() - m_y - RestHeight(blocks, i + 1));
            }
            m_y += Paint(block, Left(), m_y, Width(), fill);
        }
    }

    // The painter has to end while the writer still exists. A document without pages has no sheet
    // yet and gets one with just the footer.
    void End() {
        if (m_sheets == 0) NewSheet();  // a PDF has at least one sheet
        m_painter.end();
    }

private:
    // The writer's own margins are zero, so coordinates count from the sheet's corner and the
    // margins are made here. The usable area is 182 mm wide and reaches from 12 mm to 281 mm.
    double Left() const { return Mm(kSideMarginMm); }
    double Width() const { return Mm(kPageWidthMm - 2 * kSideMarginMm); }
    double Top() const { return Mm(kTopMarginMm); }
    double Bottom() const { return Mm(kPageHeightMm - kBottomMarginMm); }

    void NewSheet() {
        // The first sheet is there as soon as the painter has begun; newPage() is needed only from
        // the second on.
        if (m_sheets > 0 && !m_writer.newPage()) throw std::runtime_error("the PDF writer cannot begin a new sheet");
        ++m_sheets;
        m_y = Top();
        // The footer: what the document is, and the sheet's number.
        const double y = Mm(kPageHeightMm - kBottomMarginMm + 5.0);
        // The footer's text starts at 286 mm and the line above it at 284.5 mm, both below
        // Bottom() at 281 mm, where the blocks end.
        m_painter.setPen(QColor(110, 110, 110));
        m_painter.drawLine(QPointF(Left(), y - Mm(1.5)), QPointF(Left() + Width(), y - Mm(1.5)));
        QTextLayout left, right;
        // Kept to 80 % of the width, so that a long footer wraps before it runs into the sheet's
        // number on the right.
        Lay(left, ToQString(m_document.Footer), m_small, Width() * 0.8, Qt::AlignLeft);
        Lay(right, ToQString(Format(StrRes::ReportSheetFormat, {m_sheets})), m_small, Width(), Qt::AlignRight);
        left.draw(&m_painter, QPointF(Left(), y));
        right.draw(&m_painter, QPointF(Left(), y));
        // Text is drawn in the painter's current pen, so whoever changes the pen sets it back to
        // black.
        m_painter.setPen(Qt::black);
    }

    // Lays `text` out in lines of `width`, breaking between words where it
    // can and anywhere else where it must (file names, hashes); its height.
    double Lay(QTextLayout& layout, const QString& text, const QFont& font, double width, Qt::Alignment align) {
        layout.setText(text);
        // The font's sizes in points, resolved for the PDF's resolution.
        layout.setFont(QFont(font, &m_writer));
        QTextOption option(align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        // Keeps the shaped text after endLayout(), so that a draw() that follows need not shape it
        // again.
        layout.setCacheEnabled(true);
        double height = 0.0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A narrow column less its padding could come to zero or below; one unit is the least
            // a line is given.
            line.setLineWidth(std::max(1.0, width));
            // Positions are relative to the layout's own top; draw() adds the place on the sheet.
            line.setPosition(QPointF(0.0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }

    // Goes through Lay just as DrawText does, so a text measured at a width has the height it is
    // later drawn with at that width.
    double TextHeight(const QString& text, const QFont& font, double width) {
        QTextLayout layout(QString(), font, &m_writer);
        return Lay(layout, text, font, width, Qt::AlignLeft);
    }

    double DrawText(const QString& text, const QFont& font, double x, double y, double width,
                    Qt::Alignment align = Qt::AlignLeft) {
        QTextLayout layout(QString(), font, &m_writer);
        const double height = Lay(layout, text, font, width, align);
        layout.draw(&m_painter, QPointF(x, y));
        return height;
    }

    // The width on one line without wrapping, in the writer's units, from which the columns of
    // tables and fields are worked out.
    double NaturalWidth(const QString& text, const QFont& font) {
        return QFontMetricsF(font, &m_writer).horizontalAdvance(text);
    }

    const QFont& FontOf(TDocTextStyle style) const {
        switch (style) {
            case TDocTextStyle::Title:
                return m_title;
            case TDocTextStyle::Heading:
                return m_heading;
            case TDocTextStyle::Small:
                return m_small;
            case TDocTextStyle::Body:
                break;
        }
        return m_body;
    }

    // The height of blocks[from...] one under another, with their gaps.
    double RestHeight(const std::vector<TDocBlock>& blocks, std::size_t from) {
        // Measured with a fill of 0, so a picture block without a height of its own counts only
        // for its gap and its captions. Tables count with all their rows.
        double height = 0.0;
        for (std::size_t i = from; i < blocks.size(); ++i) height += Mm(kBlockGapMm) + Measure(blocks[i], Width(), 0.0);
        return height;
    }

    // Both go through Place, so a change to the layout of a block reaches the measured and the
    // painted height together. When measuring, the position has no effect.
    double Measure(const TDocBlock& block, double width, double fill) { return Place(block, 0, 0, width, fill, false); }
    double Paint(const TDocBlock& block, double x, double y, double width, double fill) {
        return Place(block, x, y, width, fill, true);
    }

    // Measures the block at `width` and, with `paint`, draws it at (x, y);
    // its height either way.
    double Place(const TDocBlock& block, double x, double y, double width, double fill, bool paint) {
        switch (block.Kind) {
            case TDocBlock::TKind::Text: {
                double height = 0.0;
                for (const std::string& line : block.Lines) {
                    const QString text = ToQString(line);
                    const QFont& font = FontOf(block.Style);
                    if (text.isEmpty()) {
                        // An empty line is a small space between paragraphs, 0.6 of a line high,
                        // and nothing is drawn for it.
                        height += QFontMetricsF(font, &m_writer).lineSpacing() * 0.6;
                        continue;
                    }
                    height += paint ? DrawText(text, font, x, y + height, width) : TextHeight(text, font, width);
                }
                return height;
            }
            case TDocBlock::TKind::Fields:
                return PlaceFields(block, x, y, width, paint);
            // Reached when measuring, and when painting a table inside a row or a stack. Such a
            // table is drawn in one piece; only PaintFlowingTable breaks one over sheets.
            case TDocBlock::TKind::Table: {
                const TTableLayout table = LayTable(block, width);
                double height = table.HeaderHeight;
                for (std::size_t r = 0; r < block.Rows.size(); ++r) height += table.RowHeights[r];
                if (paint) {
                    PaintTableRow(block, table, block.Header, true, x, y, table.HeaderHeight, false);
                    double rowY = y + table.HeaderHeight;
                    for (std::size_t r = 0; r < block.Rows.size(); ++r) {
                        PaintTableRow(block, table, block.Rows[r], false, x, rowY, table.RowHeights[r], r % 2 == 1);
                        rowY += table.RowHeights[r];
                    }
                    PaintTableRule(x, rowY, table.Width);
                }
                return height;
            }
            case TDocBlock::TKind::Pictures:
                return PlacePictures(block, x, y, width, fill, paint);
            case TDocBlock::TKind::Row: {
                const std::size_t n = block.Children.size();
                if (n == 0) return 0.0;
                double shares = 0.0;
                // Negative shares count as zero, here and in the division below, so the widths add
                // up to the free width.
                for (const TDocBlock& child : block.Children) shares += std::max(0.0, child.Share);
                const double free = width - Mm(kColumnGapMm) * static_cast<double>(n - 1);
                double height = 0.0, childX = x;
                for (const TDocBlock& child : block.Children) {
                    // With 182 mm and two children of shares 1 and 2, the 6 mm gap leaves 176 mm,
                    // split into about 58.7 and 117.3 mm. If no child has a positive share, all
                    // get the same width.
                    const double w = shares > 0.0 ? free * std::max(0.0, child.Share) / shares : free / n;
                    // Children start at the same top and the row is as high as its highest child.
                    // They get no fill, so pictures here need a height set in their block to be
                    // seen.
                    height = std::max(height, Place(child, childX, y, w, 0.0, paint));
                    childX += w + Mm(kColumnGapMm);
                }
                return height;
            }
            case TDocBlock::TKind::Stack: {
                double height = 0.0;
                for (std::size_t i = 0; i < block.Children.size(); ++i) {
                    // Closer together than blocks of the page: 0.6 of 3 mm, which is 1.8 mm.
                    if (i > 0) height += Mm(kBlockGapMm * 0.6);
                    height += Place(block.Children[i], x, y + height, width, 0.0, paint);
                }
                return height;
            }
        }
        return 0.0;
    }

    // A line is a label, a tab and a value, set in two columns; a line without a tab runs over the
    // full width. All lines are gone through once for the labels' width before the first is
    // placed, so that the values line up.
    double PlaceFields(const TDocBlock& block, double x, double y, double width, bool paint) {
        const QFont& font = FontOf(block.Style);
        // The labels' column is as wide as the widest label, up to 62 % of the width.
        double labelWidth = 0.0;
        for (const std::string& line : block.Lines) {
            const std::vector<QString> parts = SplitTabs(line);
            if (parts.size() > 1) labelWidth = std::max(labelWidth, NaturalWidth(parts[0], font));
        }
        const double gap = Mm(2.5);
        // Longer labels wrap inside their column, which leaves the values at least 38 % of the
        // width less the gap.
        labelWidth = std::min(labelWidth, width * 0.62);
        double height = 0.0;
        for (const std::string& line : block.Lines) {
            std::vector<QString> parts = SplitTabs(line);
            if (parts.size() < 2) {
                height += paint ? DrawText(parts[0], font, x, y + height, width) : TextHeight(parts[0], font, width);
                continue;
            }
            // Further tabs do not make further columns: the parts "b", "" and "c" after the label
            // become the value "b c".
            QString value = parts[1];
            for (std::size_t i = 2; i < parts.size(); ++i)
                if (!parts[i].isEmpty()) value += QLatin1Char(' ') + parts[i];
            const double valueWidth = width - labelWidth - gap;
            // Label and value may both wrap; the next line starts below the higher of the two.
            const double h = paint ? std::max(DrawText(parts[0], font, x, y + height, labelWidth),
                                              DrawText(value, font, x + labelWidth + gap, y + height, valueWidth))
                                   : std::max(TextHeight(parts[0], font, labelWidth), TextHeight(value, font, valueWidth));
            height += h;
        }
        return height;
    }

    // What LayTable works out for one table, in device units. Columns include the padding on both
    // sides, and RowHeights has one entry for each of block.Rows, in the same order.
    struct TTableLayout {
        std::vector<double> Columns;
        double Width = 0.0;
        double HeaderHeight = 0.0;
        std::vector<double> RowHeights;
    };

    QFont BoldOf(const QFont& font) const {
        QFont bold = font;
        bold.setBold(true);
        return bold;
    }

    // A column with no alignment given is set left if it is the first and right otherwise, as
    // suits names followed by numbers.
    Qt::Alignment AlignOf(const TDocBlock& block, std::size_t column) const {
        const TDocAlign align = column < block.Align.size() ? block.Align[column]
                                : column == 0                ? TDocAlign::Left
                                                             : TDocAlign::Right;
        return align == TDocAlign::Left ? Qt::AlignLeft : Qt::AlignRight;
    }

    // Columns as wide as their widest cell; when that is more than `width`,
    // the narrow ones keep theirs and the wide ones share the rest in
    // proportion, their text wrapped.
    TTableLayout LayTable(const TDocBlock& block, double width) {
        TTableLayout t;
        // The header decides the number of columns; cells of a row beyond it are neither measured
        // nor drawn.
        const std::size_t n = block.Header.size();
        const QFont& font = FontOf(block.Style);
        const QFont bold = BoldOf(font);
        const double padding = 2 * Mm(kCellPaddingMm);
        std::vector<double> natural(n, 0.0);
        for (std::size_t c = 0; c < n; ++c) {
            natural[c] = NaturalWidth(ToQString(block.Header[c]), bold);
            for (const auto& row : block.Rows)
                if (c < row.size()) natural[c] = std::max(natural[c], NaturalWidth(ToQString(row[c]), font));
            // The extra unit keeps the widest cell from wrapping through rounding when its column
            // is exactly as wide as its text.
            natural[c] += padding + 1.0;
        }
        t.Columns = natural;
        double total = 0.0;
        for (double w : natural) total += w;
        if (total > width && n > 0) {
            std::vector<bool> fixed(n, false);
            double room = width;
            std::size_t open = n;
            // Each pass fixes the columns that fit an equal share of the room, which leaves more
            // for the others, until a pass fixes none. Natural widths 10, 50 and 90 in a width of
            // 100: the share is 33.3 and fixes 10; then 90 is left for two, the share is 45 and
            // neither fits. They get 90 * 50 / 140 = 32.1 and 57.9.
            for (bool changed = true; changed && open > 0;) {
                changed = false;
                const double share = room / static_cast<double>(open);
                for (std::size_t c = 0; c < n; ++c)
                    if (!fixed[c] && natural[c] <= share) {
                        fixed[c] = true;
                        room -= natural[c];
                        --open;
                        changed = true;
                    }
            }
            // Not zero when it is divided by: had every column been fixed, their sum would have
            // fitted the width and this branch would not have been entered.
            double wide = 0.0;
            for (std::size_t c = 0; c < n; ++c)
                if (!fixed[c]) wide += natural[c];
            for (std::size_t c = 0; c < n; ++c)
                if (!fixed[c]) t.Columns[c] = std::max(padding + Mm(4.0), room * natural[c] / wide);
        }
        // Added up from the final columns, because the least width of a wrapped column can make
        // the sum differ from `width`.
        for (double w : t.Columns) t.Width += w;
        // At least one line high, even for a row of empty cells. The text is measured at the
        // column's width less the padding, just as PaintTableRow draws it.
        auto rowHeight = [&](const std::vector<std::string>& cells, const QFont& f) {
            double h = QFontMetricsF(f, &m_writer).height();
            for (std::size_t c = 0; c < n && c < cells.size(); ++c)
                h = std::max(h, TextHeight(ToQString(cells[c]), f, t.Columns[c] - padding));
            return h + 2 * Mm(kRowPaddingMm);
        };
        t.HeaderHeight = rowHeight(block.Header, bold);
        for (const auto& row : block.Rows) t.RowHeights.push_back(rowHeight(row, font));
        return t;
    }

    // The height must come from the same TTableLayout; nothing is measured again here, the height
    // serves the shading and the rule under the header.
    void PaintTableRow(const TDocBlock& block, const TTableLayout& t, const std::vector<std::string>& cells,
                       bool header, double x, double y, double height, bool shaded) {
        if (shaded) m_painter.fillRect(QRectF(x, y, t.Width, height), QColor(243, 243, 243));
        // The bold font is a temporary, and the const reference keeps it alive to the end of the
        // function.
        const QFont& font = header ? BoldOf(FontOf(block.Style)) : FontOf(block.Style);
        double cellX = x;
        for (std::size_t c = 0; c < t.Columns.size(); ++c) {
            // A row shorter than the header leaves its last cells blank, while cellX still moves
            // on.
            if (c < cells.size())
                DrawText(ToQString(cells[c]), font, cellX + Mm(kCellPaddingMm), y + Mm(kRowPaddingMm),
                         t.Columns[c] - 2 * Mm(kCellPaddingMm), AlignOf(block, c));
            cellX += t.Columns[c];
        }
        if (header) PaintTableRule(x, y + height, t.Width);
    }

    void PaintTableRule(double x, double y, double width) {
        QPen pen(QColor(90, 90, 90));
        pen.setWidthF(Mm(0.2));
        m_painter.setPen(pen);
        m_painter.drawLine(QPointF(x, y), QPointF(x + width, y));
        m_painter.setPen(Qt::black);
    }

    // A table at the top level: rows go on on the next sheet, under the
    // header again, when the sheet is full.
    void PaintFlowingTable(const TDocBlock& block) {
        const TTableLayout t = LayTable(block, Width());
        const double firstRow = block.Rows.empty() ? 0.0 : t.RowHeights[0];
        // Asks for room for the header together with the first row, so that a header does not
        // stand alone at the foot of a sheet.
        if (m_y + t.HeaderHeight + firstRow > Bottom() + kSlack && m_y > Top()) NewSheet();
        PaintTableRow(block, t, block.Header, true, Left(), m_y, t.HeaderHeight, false);
        m_y += t.HeaderHeight;
        for (std::size_t r = 0; r < block.Rows.size(); ++r) {
            // The part on the full sheet is closed with a rule before the table goes on. The
            // layout is reused, so the columns stay equally wide on all sheets.
            if (m_y + t.RowHeights[r] > Bottom() + kSlack) {
                PaintTableRule(Left(), m_y, t.Width);
                NewSheet();
                PaintTableRow(block, t, block.Header, true, Left(), m_y, t.HeaderHeight, false);
                m_y += t.HeaderHeight;
            }
            // Shading goes by the row's number in the whole table, so the alternation carries on
            // across a new sheet.
            PaintTableRow(block, t, block.Rows[r], false, Left(), m_y, t.RowHeights[r], r % 2 == 1);
            m_y += t.RowHeights[r];
        }
        PaintTableRule(Left(), m_y, t.Width);
    }

    // Side by side at one height: the block's, or `fill` for a block that
    // takes the sheet's rest, less where the width does not hold them.
    double PlacePictures(const TDocBlock& block, double x, double y, double width, double fill, bool paint) {
        // At a common height h the pictures are h * aspects wide together. For 4:3 beside 1:1 that
        // is 2.33 h, so 182 mm less a gap of 6 mm allows at most about 75.4 mm of height.
        double aspects = 0.0;  // the width of the row per unit of height
        bool captions = false;
        std::size_t shown = 0;
        for (const TDocPicture& p : block.Pictures) {
            // The paint loop skips the same pictures; both must agree, or the gaps and widths
            // would not add up.
            if (!p.Bitmap || p.Bitmap->Empty()) continue;
            aspects += static_cast<double>(p.Bitmap->Width()) / p.Bitmap->Height();
            captions = captions || !p.Caption.empty();
            ++shown;
        }
        if (shown == 0) return 0.0;
        // One caption is enough to reserve the line under the whole row.
        const double captionHeight = captions ? Mm(1.0) + QFontMetricsF(m_small, &m_writer).height() : 0.0;
        // The block's own height is that of the pictures alone, whereas `fill` has to hold the
        // captions too, so they are taken off it.
        double height = block.HeightMm > 0.0 ? Mm(block.HeightMm) : std::max(0.0, fill - captionHeight);
        const double gaps = Mm(kColumnGapMm) * static_cast<double>(shown - 1);
        height = std::min(height, (width - gaps) / aspects);
        if (paint) {
            double px = x;
            for (const TDocPicture& p : block.Pictures) {
                if (!p.Bitmap || p.Bitmap->Empty()) continue;
                // The width follows from the common height, so the proportions of each picture are
                // kept.
                const double w = height * p.Bitmap->Width() / p.Bitmap->Height();
                const QRectF rect(px, y, w, height);
                m_painter.drawImage(rect, ToQImage(*p.Bitmap));
                QPen pen(QColor(150, 150, 150));
                pen.setWidthF(Mm(0.15));
                m_painter.setPen(pen);
                m_painter.drawRect(rect);
                m_painter.setPen(Qt::black);
                if (!p.Caption.empty())
                    DrawText(ToQString(p.Caption), m_small, px, y + height + Mm(1.0), std::max(w, Mm(30.0)));
                px += w + Mm(kColumnGapMm);
            }
        }
        return height + captionHeight;
    }

    QPdfWriter& m_writer;
    const TDocument& m_document;
    QPainter m_painter;
    QFont m_title, m_heading, m_body, m_small;
    int m_sheets = 0;
    // Where the next block begins on the current sheet, in device units from the sheet's top edge.
    double m_y = 0.0;
};

}  // namespace

// Needs a Qt application that can draw text, and throws before anything is written if there is
// none. Failures of the file come out as the exception the file threw.
void WriteDocumentPdf(const TDocument& document, TAtomicFile& file) {
    if (!EnsureTextApplication())
        throw std::runtime_error("a report cannot be written by a program whose Qt application draws no text");
    // Declared outside the inner block, so that the device is still there when the writer is
    // destroyed.
    TFileDevice device(file);
    {
        QPdfWriter writer(&device);
        writer.setResolution(kResolution);
        // Set before TPdfSheets begins painting, so that it holds from the first sheet on. The
        // margins are zero because TPdfSheets keeps its own.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setTitle(ToQString(document.Title));
        writer.setCreator(ToQString(document.Creator));
        TPdfSheets sheets(writer, document);
        for (std::size_t i = 0; i < document.PageCount; ++i) {
            // Pages are fetched one at a time and dropped after writing, so this loop does not
            // hold them all at once.
            const TDocPage page = document.Page(i);
            sheets.WritePage(page);
        }
        sheets.End();
    }
    // Only now, with sheets and writer gone, has everything been handed to the device.
    device.ThrowIfFailed();
}

}  // namespace mixalys
