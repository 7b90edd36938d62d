#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The remembered-credentials file ".norvelwd" in a folder of the user's own (".wdlnorvel" in the home
// folder). It holds a password, so the folder is kept 0700 and the file 0600, also when an older console
// left them open to others; the file is replaced whole or not at all, and a link found at the folder's
// or the file's place is never followed.
class CredentialsFile {
  public:
    static constexpr const char* kFileName = ".norvelwd";
    // Far more than three lines of credentials; a larger file is not ours and is not read.
    static constexpr qint64 kMaxBytes = 256 * 1024;

    explicit CredentialsFile(const QString& folder);
    // The user's own: QDir::homePath() + "/.wdlnorvel".
    static CredentialsFile InHome();

    QString Path() const;

    // Makes the folder when missing and replaces the file with `content`; false when either fails.
    bool Write(const QByteArray& content) const;
    // The file's content; nothing when the folder or the file is missing, is not ours, is not a plain
    // folder or file, or the file is larger than kMaxBytes.
    std::optional<QByteArray> Read() const;

  private:
    QString folder_;
};
