// Run-time helpers, files: see rtl.h.
#include "model/rtl.h"
#include "model/WorkSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

bool FileExists(const QString& path)
{
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

bool DirectoryExists(const QString& path)
{
    if (path.isEmpty()) return false;
    return QFileInfo(path).isDir();
}

bool ForceDirectories(const QString& path)
{
    if (Trim(path).isEmpty()) return false;
    return QDir().mkpath(path);
}

static qsizetype LastDelimiter(const QString& path) { return path.lastIndexOf(u'/'); }

QString ExtractFileName(const QString& path) { return path.mid(LastDelimiter(path) + 1); }

QString ExtractFilePath(const QString& path) { return path.left(LastDelimiter(path) + 1); }

static qsizetype ExtDot(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > LastDelimiter(path) ? dot : -1;
}

QString ExtractFileExt(const QString& path)
{
    const qsizetype dot = ExtDot(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext)
{
    const qsizetype dot = ExtDot(path);
    return (dot < 0 ? path : path.left(dot)) + ext;
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

namespace {
QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString CreateError(const QString& path, int err)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), ErrnoText(err));
}

QString NotRegularError(const QString& path)
{
    return QStringLiteral("Cannot create file \"%1\". It exists and is not a regular file.")
        .arg(QDir::toNativeSeparators(path));
}

// Whether something that is not a regular file (a folder, FIFO, device or
// socket, also behind symbolic links) stands under the name.
bool ExistsAndIsNotRegular(const QByteArray& name)
{
    struct stat st;
    return ::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode);
}
}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString& error)
{
    AtomicFileWriter file;
    return file.Open(path, error) && file.Write(bytes.constData(), size_t(bytes.size()), error) && file.Commit(error);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tempName_.constData());
    }
}

QString AtomicFileWriter::DoOpen(const QString& path)
{
    if (!error_.isEmpty()) return error_;
    if (fd_ >= 0) return Fail(EALREADY);  // one file per writer
    path_ = path;
    if (path.isEmpty()) return error_ = CreateError(path, ENOENT);
    // Write through a symbolic link to the file it names.
    QString target = path;
    const QFileInfo fi(path);
    if (fi.isSymLink()) {
        const QString t = fi.symLinkTarget();
        if (!t.isEmpty()) target = t;
    }
    if (QFileInfo(target).isDir()) return error_ = CreateError(path, EISDIR);
    // Only a regular file is ever replaced: renaming over a FIFO or a device
    // node (or a link to one) would not write what its name promises.
    if (ExistsAndIsNotRegular(QFile::encodeName(path)) || ExistsAndIsNotRegular(QFile::encodeName(target)))
        return error_ = NotRegularError(path);
    targetName_ = QFile::encodeName(target);
    dir_ = ExtractFilePath(target);
    // The temporary name must stay within the file-name limit of the folder.
    const QString base = ExtractFileName(target).left(180);

    static std::mutex rngMutex;
    static std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        quint64 r;
        {
            std::lock_guard<std::mutex> lock(rngMutex);
            r = rng();
        }
        tempName_ = QFile::encodeName(dir_ + u'.' + base + u'.' + QString::number(r, 36) + QStringLiteral(".tmp"));
        fd_ = ::open(tempName_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) return error_ = CreateError(path, errno);
    }
    if (fd_ < 0) return error_ = CreateError(path, EEXIST);
    // Keep the mode of the file being replaced.
    struct stat st;
    if (::stat(targetName_.constData(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
    return QString();
}

QString AtomicFileWriter::Fail(int err)
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(tempName_.constData());
    }
    return error_ = QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path_), ErrnoText(err));
}

QString AtomicFileWriter::DoWrite(const char* data, size_t size)
{
    if (!error_.isEmpty()) return error_;
    if (fd_ < 0) return Fail(EBADF);  // not open
    while (size > 0) {
        const ssize_t w = ::write(fd_, data, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        data += w;
        size -= size_t(w);
        written_ += qint64(w);
    }
    return QString();
}

void AtomicFileWriter::StartWriteback()
{
    if (fd_ < 0 || !error_.isEmpty() || written_ == writebackFrom_) return;
#ifdef __linux__
    // Only a hint: a failing disk is still reported by Commit's fsync.
    ::sync_file_range(fd_, writebackFrom_, written_ - writebackFrom_, SYNC_FILE_RANGE_WRITE);
#endif
    writebackFrom_ = written_;
}

QString AtomicFileWriter::DoCommit()
{
    if (!error_.isEmpty()) return error_;
    if (fd_ < 0) return Fail(EBADF);  // not open, or committed already
    if (::fsync(fd_) != 0) return Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName_.constData());
        return error_ = QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path_), ErrnoText(err));
    }
    // Something else may have taken the name while the file was written.
    if (ExistsAndIsNotRegular(targetName_)) {
        ::unlink(tempName_.constData());
        return error_ = NotRegularError(path_);
    }
    if (::rename(tempName_.constData(), targetName_.constData()) != 0) {
        const int err = errno;
        ::unlink(tempName_.constData());
        return error_ = CreateError(path_, err);
    }
    // Make the rename itself durable.
    const QByteArray dirName = QFile::encodeName(dir_.isEmpty() ? QStringLiteral(".") : dir_);
    const int dfd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return QString();
}

bool AtomicFileWriter::Open(const QString& path, QString& error) { return Done(DoOpen(path), error); }

bool AtomicFileWriter::Write(const char* data, size_t size, QString& error) { return Done(DoWrite(data, size), error); }

bool AtomicFileWriter::Commit(QString& error) { return Done(DoCommit(), error); }

bool AtomicFileWriter::Done(const QString& message, QString& error)
{
    if (message.isEmpty()) return true;
    error = message;
    return false;
}

bool ReadWholeFile(const QString& path, QByteArray& bytes, QString& error)
{
    // Opened without waiting (a FIFO would block a plain open until a
    // writer comes) and read only when it is a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), ErrnoText(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    // Read a piece at a time, each told to the work steps: a file of many
    // megabytes takes a while. What the file holds beyond the size it had
    // when opened is read too.
    bytes = st.st_size > 0 ? QByteArray(qsizetype(st.st_size), Qt::Uninitialized) : QByteArray();
    qsizetype got = 0;
    while (got < bytes.size()) {
        const qint64 n = f.read(bytes.data() + got, std::min(kWorkPiece, bytes.size() - got));
        if (n <= 0)
            break;
        got += qsizetype(n);
        WorkDone(qsizetype(n));
    }
    bytes.truncate(got);
    if (f.error() == QFileDevice::NoError && got == qsizetype(st.st_size)) {
        if (got == 0)
            bytes = f.readAll();
        else
            bytes += f.readAll();
    }
    if (f.error() != QFileDevice::NoError) {
        error = QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

}  // namespace rtl
