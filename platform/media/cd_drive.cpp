/*
 * Finds the CD drive or cue sheet to use, reads its table of contents through libcdio, and ejects
 * a real drive. findCdDrive fills the CdDrive that readCdToc and ejectCd then open, each through a
 * CdioHandle that lives only for that call, so no handle stays open between requests. Failures
 * come back as a DeviceError, for an image with the file at fault.
 */
#include "cd_drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtGlobal>
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <mutex>

namespace sonarium::media {

namespace {

Q_LOGGING_CATEGORY(cdioLog, "sonarium.cdio", QtWarningMsg)

// libcdio prints its warnings (an empty drive answers every table request
// with one) straight to the terminal; ours reach Qt's log, off by default.
void logToQt(cdio_log_level_t level, const char message[])
{
    // Warnings rank below CDIO_LOG_ERROR and so go out as debug, which the category's QtWarningMsg
    // threshold drops unless logging rules enable it.
    if (level >= CDIO_LOG_ERROR)
        qCWarning(cdioLog, "%s", message);
    else
        qCDebug(cdioLog, "%s", message);
}

void quietLibcdio()
{
    // The handler is global to libcdio, so one installation serves every later call, whichever
    // thread comes first.
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(&logToQt); });
}

struct CdioHandle {
    CdIo_t* p = nullptr;
    CdioHandle(const CdDrive& drive)
    {
        // Before the open, which may already log.
        quietLibcdio();
        // Stays null when the open fails; users of the handle check p first.
        p = cdio_open(QFile::encodeName(drive.path).constData(), drive.isImage ? DRIVER_BINCUE : DRIVER_DEVICE);
    }
    ~CdioHandle()
    {
        if (p)
            cdio_destroy(p);
    }
    CdioHandle(const CdioHandle&) = delete;
    CdioHandle& operator=(const CdioHandle&) = delete;
};

bool isCueSheet(const QString& path) { return path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive); }

// Why libcdio could not open an image: most often the cue's data file is
// missing, and naming it tells the user what to look for.
DeviceError imageError(const QString& cuePath)
{
    QFile cue(cuePath);
    if (!cue.open(QIODevice::ReadOnly))
        return {ErrorCode::FileUnreadable, cuePath};
    const QString text = QString::fromUtf8(cue.readAll());
    static const QRegularExpression fileLine(QString::fromLatin1(R"re(^\s*FILE\s+(?:"([^"]*)"|(\S+)))re"),
                                             QRegularExpression::MultilineOption |
                                                 QRegularExpression::CaseInsensitiveOption);
    const QDir folder = QFileInfo(cuePath).absoluteDir();
    for (auto it = fileLine.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A quoted name may hold spaces: FILE "My Disc.bin" BINARY gives My Disc.bin from group 1,
        // while FILE disc.bin BINARY gives disc.bin from group 2.
        const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        // Relative names count from the cue sheet's folder, not the working directory; absolute
        // ones stay as they are.
        const QString data = folder.absoluteFilePath(name);
        if (!QFileInfo(data).isFile())
            return {ErrorCode::FileNotFound, data};
    }
    // Each file named is there, so the sheet itself gets the blame.
    return {ErrorCode::CorruptFile, cuePath};
}

}  // namespace

const CdTrackInfo* CdToc::track(int number) const
{
    for (const CdTrackInfo& t : tracks)
        if (t.number == number)
            return &t;
    return nullptr;
}

const CdTrackInfo* CdToc::firstAudio() const
{
    for (const CdTrackInfo& t : tracks)
        if (t.audio)
            return &t;
    return nullptr;
}

const CdTrackInfo* CdToc::lastAudio() const
{
    // Searched from the back, so data tracks after the last audio track are passed over.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        if (it->audio)
            return &*it;
    return nullptr;
}

DeviceError findCdDrive(CdDrive& out)
{
    out = {};
    const QString named = qEnvironmentVariable(kCdDeviceVariable);
    if (!named.isEmpty()) {
        const QFileInfo info(named);
        if (!info.exists() || info.isDir())
            return {ErrorCode::NoCdDrive, named};
        out.path = info.absoluteFilePath();
        out.isImage = isCueSheet(named);
        return {};
    }
    quietLibcdio();
    char* device = cdio_get_default_device(nullptr);
    if (!device)
        return ErrorCode::NoCdDrive;
    out.path = QFile::decodeName(device);
    // The string is libcdio's allocation, released once decodeName has copied it.
    cdio_free(device);
    return {};
}

DeviceError readCdToc(const CdDrive& drive, CdToc& out)
{
    out = {};
    CdioHandle cd(drive);
    if (!cd.p)
        return drive.isImage ? imageError(drive.path) : DeviceError(ErrorCode::NoDisc);
    const track_t first = cdio_get_first_track_num(cd.p);
    const track_t count = cdio_get_num_tracks(cd.p);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return ErrorCode::NoDisc;
    const lsn_t leadOut = cdio_get_track_lsn(cd.p, CDIO_CDROM_LEADOUT_TRACK);
    // Numbering need not start at 1: first 3 with count 2 reads tracks 3 and 4.
    for (int n = first; n < first + count; ++n) {
        CdTrackInfo t;
        t.number = n;
        t.start = cdio_get_track_lsn(cd.p, static_cast<track_t>(n));
        t.audio = cdio_get_track_format(cd.p, static_cast<track_t>(n)) == TRACK_FORMAT_AUDIO;
        // Earlier tracks may already be in out, so its contents count only when no error is
        // returned.
        if (t.start == CDIO_INVALID_LSN)
            return ErrorCode::NoDisc;
        out.tracks.push_back(t);
    }
    // A track runs up to the next one, the last up to the lead-out.
    for (size_t i = 0; i < out.tracks.size(); ++i) {
        // Starts 0 and 15000 with lead-out 40000 give 15000 and 25000 frames; a table out of order
        // gives 0, not a negative length.
        const std::int32_t end = i + 1 < out.tracks.size() ? out.tracks[i + 1].start : leadOut;
        out.tracks[i].frames = std::max<std::int32_t>(end - out.tracks[i].start, 0);
    }
    return {};
}

DeviceError ejectCd(const CdDrive& drive)
{
    // libcdio frees an image handle twice when asked to eject it.
    if (drive.isImage || drive.path.isEmpty())
        return ErrorCode::CannotEject;
    CdioHandle cd(drive);
    if (!cd.p)
        return ErrorCode::CannotEject;
    // Passed by address so that success also nulls p, and the destructor does not destroy the
    // handle again.
    const driver_return_code_t result = cdio_eject_media(&cd.p);  // frees the handle on success
    if (result != DRIVER_OP_SUCCESS)
        return {ErrorCode::CannotEject, QString::fromUtf8(cdio_driver_errmsg(result))};
    return {};
}

}  // namespace sonarium::media
