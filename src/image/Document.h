#pragma once
// A document of A4 portrait sheets described as blocks, for the Qt GUI part
// to lay out and write as a PDF (QtGuiFunctions.h): the reports are made
// this way. The blocks say what follows what; the renderer measures the text
// with its fonts, wraps it and places the blocks from the top of a sheet
// down, so what a page holds is plain data, tested without a font.

#include "common/Bitmap24.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mixalys {

enum class TDocTextStyle { Title, Heading, Body, Small };
enum class TDocAlign { Left, Right };

// A picture placed pixel for pixel (embedded without loss), scaled on the
// sheet as its block says; a caption in small type under it when not empty.
struct TDocPicture {
    std::shared_ptr<const TBitmap24> Bitmap;
    std::string Caption;
};

struct TDocBlock {
    enum class TKind {
        // Each line a paragraph in Style, wrapped to the width; "" an empty line.
        Text,
        // Lines of "label<TAB>value": the labels in one column, the values
        // (the rest, further tabs as spaces) in the next. A line without a
        // tab is a paragraph across both.
        Fields,
        // Header (in bold) and Rows in Style, each row as long as Header.
        // Column k is aligned as Align[k] says (missing: the first to the
        // left, the others to the right); cells too wide are wrapped. At the
        // top level of a page a table too long for the sheet goes on on the
        // next one under its header again.
        Table,
        // Pictures side by side at one height: HeightMm, less where the width
        // would not hold them. HeightMm 0: as tall as the sheet leaves room
        // for, after every later block of the page (at the top level only).
        Pictures,
        // Children side by side, each taking Share of the width.
        Row,
        // Children one under another.
        Stack,
    };
    TKind Kind = TKind::Text;
    TDocTextStyle Style = TDocTextStyle::Body;
    std::vector<std::string> Lines;                 // Text, Fields
    std::vector<std::string> Header;                // Table
    std::vector<std::vector<std::string>> Rows;     // Table
    std::vector<TDocAlign> Align;                   // Table
    std::vector<TDocPicture> Pictures;              // Pictures
    double HeightMm = 0.0;                          // Pictures
    std::vector<TDocBlock> Children;                // Row, Stack
    double Share = 1.0;                             // as a child of a Row

    static TDocBlock Text(TDocTextStyle style, std::vector<std::string> lines) {
        TDocBlock b;
        b.Style = style;
        b.Lines = std::move(lines);
        return b;
    }
    static TDocBlock Fields(std::vector<std::string> lines, TDocTextStyle style = TDocTextStyle::Body) {
        TDocBlock b = Text(style, std::move(lines));
        b.Kind = TKind::Fields;
        return b;
    }
    static TDocBlock Table(std::vector<std::string> header, std::vector<std::vector<std::string>> rows,
                           std::vector<TDocAlign> align = {}, TDocTextStyle style = TDocTextStyle::Body) {
        TDocBlock b;
        b.Kind = TKind::Table;
        b.Style = style;
        b.Header = std::move(header);
        b.Rows = std::move(rows);
        b.Align = std::move(align);
        return b;
    }
    static TDocBlock PictureRow(std::vector<TDocPicture> pictures, double heightMm) {
        TDocBlock b;
        b.Kind = TKind::Pictures;
        b.Pictures = std::move(pictures);
        b.HeightMm = heightMm;
        return b;
    }
    static TDocBlock Row(std::vector<TDocBlock> children) {
        TDocBlock b;
        b.Kind = TKind::Row;
        b.Children = std::move(children);
        return b;
    }
    static TDocBlock Stack(std::vector<TDocBlock> children, double share = 1.0) {
        TDocBlock b;
        b.Kind = TKind::Stack;
        b.Children = std::move(children);
        b.Share = share;
        return b;
    }
};

// One page: it begins on a new sheet and runs on to further sheets when it
// is longer than one.
struct TDocPage {
    std::vector<TDocBlock> Blocks;
};

struct TDocument {
    std::string Title;    // the PDF's title
    std::string Creator;  // the program that made it, with its version
    // At the foot of every sheet, left; the sheet's number stands right.
    std::string Footer;
    // The pages, asked for one at a time in order, each once, so that a long
    // document need not be held whole.
    std::size_t PageCount = 0;
    std::function<TDocPage(std::size_t index)> Page;
};

}  // namespace mixalys
