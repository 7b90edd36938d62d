#include "credentials_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr int kTemporaryNameTries = 16;

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes now, so that a failed close (a lost write) is seen.
    bool Close() { return close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

QString SystemError() {
    return QString::fromLocal8Bit(strerror(errno));
}

// Only our own plain folder or file is used; its mode is narrowed to `mode` when it was wider.
bool CheckOwnAndNarrow(int fd, bool folder, mode_t mode, const QString& path) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        qWarning().noquote() << "Error stat " + path + ": " + SystemError();
        return false;
    }
    if ((folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) || st.st_uid != geteuid()) {
        qWarning().noquote() << "Not our own " + QString(folder ? "folder" : "file") + ": " + path;
        return false;
    }
    if ((st.st_mode & 07777) != mode && fchmod(fd, mode) != 0) {
        qWarning().noquote() << "Error chmod " + path + ": " + SystemError();
        return false;
    }
    return true;
}

// The folder, opened without following a link at its place.
Descriptor OpenFolder(const QString& folder, bool create) {
    const QByteArray path = QFile::encodeName(folder);
    if (create) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (!QDir().mkpath(parent) || (mkdir(path.constData(), kFolderMode) != 0 && errno != EEXIST)) {
            qWarning().noquote() << "Error create directory " + folder + ": " + SystemError();
            return Descriptor();
        }
    }
    Descriptor fd(open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen()) {
        if (create || errno != ENOENT) qWarning().noquote() << "Error open " + folder + ": " + SystemError();
        return Descriptor();
    }
    if (!CheckOwnAndNarrow(fd.Get(), true, kFolderMode, folder)) return Descriptor();
    return fd;
}

bool WriteAll(int fd, const QByteArray& content) {
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return fsync(fd) == 0;
}

}  // namespace

CredentialsFile::CredentialsFile(const QString& folder) : folder_(folder) {}

CredentialsFile CredentialsFile::InHome() {
    return CredentialsFile(QDir::homePath() + QStringLiteral("/.wdlnorvel"));
}

QString CredentialsFile::Path() const {
    return folder_ + '/' + QLatin1String(kFileName);
}

bool CredentialsFile::Write(const QByteArray& content) const {
    const Descriptor folder = OpenFolder(folder_, true);
    if (!folder.IsOpen()) return false;
    qDebug().noquote() << Path();

    // A new file beside the old one, renamed over it: a reader sees the old content or the new, and a
    // link planted at the file's place is replaced, not written through.
    QByteArray temporary;
    Descriptor file;
    for (int i = 0; i < kTemporaryNameTries && !file.IsOpen(); ++i) {
        temporary =
            QByteArray(kFileName) + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        file = Descriptor(openat(folder.Get(), temporary.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
        if (!file.IsOpen() && errno != EEXIST) break;
    }
    if (!file.IsOpen()) {
        qWarning().noquote() << "Error create file in " + folder_ + ": " + SystemError();
        return false;
    }
    // The process's umask may only have narrowed the mode; set it exactly.
    const bool written = fchmod(file.Get(), kFileMode) == 0 && WriteAll(file.Get(), content) && file.Close();
    if (!written || renameat(folder.Get(), temporary.constData(), folder.Get(), kFileName) != 0) {
        qWarning().noquote() << "Error write " + Path() + ": " + SystemError();
        unlinkat(folder.Get(), temporary.constData(), 0);
        return false;
    }
    return true;
}

std::optional<QByteArray> CredentialsFile::Read() const {
    const Descriptor folder = OpenFolder(folder_, false);
    if (!folder.IsOpen()) return std::nullopt;
    qDebug().noquote() << Path();

    // Non-blocking, so that a pipe planted at the file's place cannot hold the console.
    const Descriptor file(openat(folder.Get(), kFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsOpen()) {
        if (errno != ENOENT) qWarning().noquote() << "Error open " + Path() + ": " + SystemError();
        return std::nullopt;
    }
    if (!CheckOwnAndNarrow(file.Get(), false, kFileMode, Path())) return std::nullopt;

    QByteArray content;
    char buffer[4096];
    while (content.size() <= kMaxBytes) {
        const ssize_t n = read(file.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            qWarning().noquote() << "Error read " + Path() + ": " + SystemError();
            return std::nullopt;
        }
        if (n == 0) return content;
        content.append(buffer, int(n));
    }
    qWarning().noquote() << "File too large: " + Path();
    return std::nullopt;
}
