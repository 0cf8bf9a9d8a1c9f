/*
 * Gathers the evidence that ties a result to its inputs: hashes of the files and the gum record,
 * resolutions, program version and time. The first AuditOf reads everything from the files; the
 * second calls it for a request and then lets AddPhotographAudit replace what the opened
 * photographs know better. An unreadable file is recorded as an empty hash, whereas failing to
 * write or read back proposed strokes throws.
 */
#include "app/run/Audit.h"

#include "analysis/Statistics.h"
#include "common/AtomicFile.h"
#include "common/ProgramVersion.h"
#include "image/PhotographFacts.h"
#include "image/ScribbleFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mixalys {

std::string Sha256Hex(std::string_view bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string Sha256OfFile(const std::filesystem::path& file) {
    // Only a regular file has an end: /dev/zero would be read for ever, and
    // opening a pipe waits for its writer. Anything else (a link to one
    // included) is not even opened; what was opened is judged again, in
    // case the name was replaced meanwhile, and without waiting.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    // O_NOCTTY keeps a terminal opened by mistake from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of child processes.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    struct stat st {};
    QFile in;
    // Once QFile has opened the descriptor it owns it and closes it on destruction, so only this
    // failing branch closes it by hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read that breaks off gives "" and not the hash of the part read, which would look like a
    // valid one.
    if (!hash.addData(&in) || in.error() != QFileDevice::NoError) return {};
    return hash.result().toHex().toStdString();
}

std::string ScribblesSha256(const T2DIntegerArray& scribbles) {
    // The same writer as the file itself, so the hash is the file's.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw EFileError(folder.path().toStdString(), folder.errorString().toStdString());
    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "strokes.png";
    SaveScribbleFile(file, scribbles);
    const std::string hash = Sha256OfFile(file);
    // Sha256OfFile reports failure as "", which in an audit would mean that there were no strokes,
    // so it becomes an exception here.
    if (hash.empty()) throw EFileError(file, "cannot be read back");
    return hash;
}

std::string IsoDateTime(std::int64_t msecsSinceEpoch, std::int32_t offsetSeconds) {
    using namespace std::chrono;
    // floor rounds towards the past, also before 1970: -1 ms with offset 0 becomes -1 s and prints
    // 1969-12-31T23:59:59. Adding the offset before splitting lets the date change with the local
    // day.
    const sys_seconds local =
        floor<seconds>(sys_time<milliseconds>(milliseconds(msecsSinceEpoch))) + seconds(offsetSeconds);
    const sys_days day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss<seconds> time(local - day);
    // The sign is printed on its own, so hours and minutes come from the absolute value: -12600 s
    // gives 210 minutes and "-03:30".
    const std::int32_t offsetMinutes = std::abs(offsetSeconds) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), offsetSeconds < 0 ? '-' : '+', offsetMinutes / 60,
                  offsetMinutes % 60);
    return text;
}

std::string AnalysisTimeNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return IsoDateTime(now.toMSecsSinceEpoch(), now.offsetFromUtc());
}

TAudit AuditOf(const std::vector<std::filesystem::path>& images, const std::filesystem::path& scribblesFile,
               const T2DIntegerArray* proposedStrokes, const TGumCalibrationData* gum, std::string analysedAt) {
    TAudit audit;
    // Both lists get an entry for each photograph, even an unreadable one, so position 1 is still
    // the second photograph.
    for (const auto& image : images) {
        audit.ImageSha256.push_back(Sha256OfFile(image));
        audit.ImageDpi.push_back(ReadPhotographFacts(image).Dpi);
    }
    if (proposedStrokes) {
        audit.StrokesProposed = true;
        audit.ScribblesSha256 = ScribblesSha256(*proposedStrokes);
    } else if (!scribblesFile.empty()) {
        audit.ScribblesSha256 = Sha256OfFile(scribblesFile);
    }
    if (gum) {
        audit.GumName = gum->name;
        // An empty record is left without a hash, because SHA-256 gives a normal-looking value for
        // empty text too.
        if (!gum->record.empty()) audit.GumRecordSha256 = Sha256Hex(gum->record);
    }
    audit.ProgramVersion = ProgramVersion();
    audit.AnalysedAt = std::move(analysedAt);
    return audit;
}

TAudit AuditOf(const TAnalysisRequest& request, const TAnalysisOutcome* outcome, std::string analysedAt) {
    const bool proposed = outcome && outcome->StrokesProposed;
    // The pointer refers into `outcome`, which must outlive the call.
    TAudit audit = AuditOf(request.Images, proposed ? std::filesystem::path() : request.Scribbles,
                           proposed ? &outcome->State.ScribbleMap : nullptr,
                           SelectedCalibrationGum(request.CalibrationGums, request.CalibrationIndex),
                           std::move(analysedAt));
    if (outcome) AddPhotographAudit(audit, outcome->State);
    return audit;
}

std::string DpiText(const std::optional<double>& dpi) {
    if (!dpi) return {};
    // to_chars, not printf: the window runs in the user's locale, the audit in none.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, *dpi, std::chars_format::fixed, 3).ptr;
    // Three decimals are always written, so the zeros stop at the point: "300.000" becomes "300."
    // and then "300", not "3".
    std::string s(text, end);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

void AddPhotographAudit(TAudit& audit, const ProgramState& state) {
    // Emptied first, because AuditOf has already filled the list from the files and appending
    // would double it.
    audit.ImageDpi.clear();
    audit.Upright = false;
    for (const TOpenedPhotograph& photograph : state.Photographs) {
        audit.ImageDpi.push_back(photograph.Facts.Dpi);
        audit.Upright = audit.Upright || photograph.Turned;
    }
}

}  // namespace mixalys
