// JPEG through libjpeg: full size, accurate integer inverse DCT, smooth
// (fancy) chroma upsampling, blue-green-red output straight into the sink's
// rows where the library can produce that order.

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/DecoderSupport.h"
#include "image/Decoders.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first, jerror.h needs jpeglib.h.
#include <jpeglib.h>
//
#include <jerror.h>

namespace mixalys {
namespace {

// libjpeg reports errors through a callback that must not return; it jumps
// back to the decode function, which then throws with the library's text.
struct TJpegErrorManager {
    jpeg_error_mgr Pub;  // first member: libjpeg hands back a pointer to it
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    bool TooManyScans = false;
};

// A progressive file is decoded scan by scan over the whole picture, so its
// cost grows with the number of scans; a few hundred bytes per scan can make
// a small file take minutes. Encoders write about ten; libjpeg's own tools
// make at most 100.
constexpr int MaxJpegScans = 100;

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<TJpegErrorManager*>(cinfo->err);
    err->Pub.format_message(cinfo, err->Message);
    std::longjmp(err->Jump, 1);
}

// Warnings that mean compressed data are missing or damaged. libjpeg recovers
// by filling in grey, which would be measured as if it were the specimen, so
// these end the decode. Other warnings (unknown JFIF revision, stray bytes
// between segments, a bad ICC marker) leave the pixels intact.
bool IsDamagedDataWarning(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void OnJpegProgress(j_common_ptr cinfo) {
    const auto* info = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (info->input_scan_number <= MaxJpegScans) return;
    auto* err = reinterpret_cast<TJpegErrorManager*>(cinfo->err);
    err->TooManyScans = true;
    std::longjmp(err->Jump, 1);
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace output
    if (IsDamagedDataWarning(cinfo->err->msg_code)) cinfo->err->error_exit(cinfo);
    ++cinfo->err->num_warnings;
}

struct TJpegDecode {
    TJpegDecode() {
        Info.err = jpeg_std_error(&Err.Pub);
        Err.Pub.error_exit = OnJpegError;
        Err.Pub.emit_message = OnJpegMessage;
        Progress.progress_monitor = OnJpegProgress;
    }
    // Safe at any stage: a zeroed or half-created object holds no memory.
    ~TJpegDecode() { jpeg_destroy_decompress(&Info); }
    TJpegDecode(const TJpegDecode&) = delete;
    TJpegDecode& operator=(const TJpegDecode&) = delete;

    jpeg_decompress_struct Info{};
    TJpegErrorManager Err{};
    jpeg_progress_mgr Progress{};
    // Owned here rather than in RunJpeg: the jump back must skip no destructor.
    std::vector<JSAMPLE> Scratch;
    std::vector<JSAMPROW> Rows;
    std::string Problem;  // a picture refused after its header
};

// Rows asked of libjpeg per call; it returns fewer when its row group is smaller.
constexpr int RowsPerCall = 16;

// Returns false when the picture was refused (why is then in d.Problem) or
// libjpeg reported an error (its text is then in d.Err.Message). What the
// sink throws passes through.
bool RunJpeg(TJpegDecode& d, std::FILE* file, IRowSink& sink) {
    if (setjmp(d.Err.Jump)) return false;

    j_decompress_ptr info = &d.Info;
    jpeg_create_decompress(info);
    info->progress = &d.Progress;
    jpeg_stdio_src(info, file);
    jpeg_read_header(info, TRUE);
    d.Problem = detail::DecodedSizeProblem(info->image_width, info->image_height);
    if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK)
        d.Problem = StrRes::JpegCmykNotSupported;
    if (!d.Problem.empty()) return false;

    info->scale_num = 1;
    info->scale_denom = 1;
    info->dct_method = JDCT_ISLOW;
    info->do_fancy_upsampling = TRUE;
#ifdef JCS_EXTENSIONS
    info->out_color_space = JCS_EXT_BGR;
#else
    info->out_color_space = JCS_RGB;
#endif
    jpeg_start_decompress(info);

    const int width = static_cast<int>(info->output_width);
    const int height = static_cast<int>(info->output_height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    sink.Begin(width, height);
    d.Scratch.resize(rowBytes * RowsPerCall);
    d.Rows.resize(RowsPerCall);

    while (info->output_scanline < info->output_height) {
        const int y = static_cast<int>(info->output_scanline);
        const int wanted = std::min(RowsPerCall, height - y);
        for (int i = 0; i < wanted; ++i) {
            std::uint8_t* target = sink.RowTarget(y + i);
            d.Rows[i] = target ? target : d.Scratch.data() + rowBytes * i;
        }
        const int got = static_cast<int>(jpeg_read_scanlines(info, d.Rows.data(), static_cast<JDIMENSION>(wanted)));
        if (got == 0) WARNMS(info, JWRN_JPEG_EOF);  // a file source never suspends; be safe anyway
        for (int i = 0; i < got; ++i) {
#ifndef JCS_EXTENSIONS
            for (std::uint8_t* p = d.Rows[i]; p != d.Rows[i] + rowBytes; p += 3) std::swap(p[0], p[2]);
#endif
            sink.Row(y + i, d.Rows[i]);
        }
    }
    // Reads on to the end marker, so a file cut short after the last row is refused too.
    jpeg_finish_decompress(info);
    return true;
}

}  // namespace

std::optional<TImageFailure> DecodeJpegFile(const std::filesystem::path& path, IRowSink& sink) {
    const detail::TOpenedImageFile opened = detail::OpenImageFile(path);
    if (!opened.File) return ImageFailure(path, opened.Problem);
    TJpegDecode decode;
    if (RunJpeg(decode, opened.File.get(), sink)) return std::nullopt;
    if (!decode.Problem.empty()) return ImageFailure(path, decode.Problem);
    if (decode.Err.TooManyScans) return ImageFailure(path, Format(StrRes::JpegTooManyScansFormat, {MaxJpegScans}));
    return ImageFailure(path, decode.Err.Message);
}

TDecodedImage DecodeJpegFile(const std::filesystem::path& path) {
    TBitmapRowSink sink;
    if (std::optional<TImageFailure> failure = DecodeJpegFile(path, sink)) return std::move(*failure);
    return sink.TakeBitmap();
}

}  // namespace mixalys
