#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

// The server's settings for the screens: the main settings (self-test period, journal limits and
// lifetimes, the watches), the central settings file's source, the network mode, and the export and
// import of the whole configuration. Periods are shown in days and lifetimes in minutes; the server keeps
// seconds. Each operation that asks the server leaves its outcome in lastError: empty on success, else
// the server's own refusal text or the client's failure, for the screen to show.
class SettingsInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    // The source of the central settings file, as the server keeps it.
    struct SettingsServerLoad {
        QString address;
        int period = 0;  // minutes
        int localPriority = 0;
    };

    // Reads the main settings, then the server settings.
    explicit SettingsInfo(QObject* parent = nullptr);

    QString lastError() const { return lastError_; }

    Q_INVOKABLE QString getAddress() const { return server_.address; }
    Q_INVOKABLE int getPeriod() const { return server_.period; }
    Q_INVOKABLE int getPriority() const { return server_.localPriority; }
    Q_INVOKABLE int getSelftestPeriod() const { return selftestPeriod_; }
    Q_INVOKABLE int getJournalAuditSize() const { return journalAudSize_; }
    Q_INVOKABLE int getJournalEventAgg() const { return journalEventAgg_; }
    Q_INVOKABLE int getJournalEventSize() const { return journalEventSize_; }
    Q_INVOKABLE int getAuditLiveSec() const { return audLiveMinutes_; }
    Q_INVOKABLE int getJournalTrafficSize() const { return journalTrafSize_; }
    Q_INVOKABLE int getJournalTrafficDelSize() const { return journalTrafDelSize_; }
    Q_INVOKABLE int getTrafficLiveSec() const { return trafLiveMinutes_; }
    Q_INVOKABLE bool isKeslWatch() const { return keslWatch_; }
    Q_INVOKABLE bool isRavloWatch() const { return ravloWatch_; }
    Q_INVOKABLE bool is_register_successful_selftests() const { return registerSuccessfulSelftests_; }

    // The server keeps no backups: always false, and nothing is sent.
    Q_INVOKABLE bool saveBackup(const QString& filePath);
    // `period` in minutes. A period that is negative or too long for the server is refused unsent.
    Q_INVOKABLE void setServerSettings(const QString& address, int period);
    // Days, counts and minutes as the getters give them. A self-test period or a lifetime that is
    // negative or too long for the server refuses the whole change unsent.
    Q_INVOKABLE void setMainSettings(int selftestPeriod, int journalAudSize, int journalEventSize,
                                     int aud_sec_live, int journalTrafSize, int journalTrafDel,
                                     int journalTrafLiveSec, bool keslWatch, bool ravloWatch,
                                     bool register_successful_selftests);
    // The mode in force (0-4), or -1 when it could not be read.
    Q_INVOKABLE int getNetMode();
    // Stores the mode (0-4 only) and has the rules applied; true when both were accepted.
    Q_INVOKABLE bool setNetMode(int mode);
    // The path to send for the file that a file dialog chose: canonical, without links; empty for a
    // URL that names no file of this computer.
    Q_INVOKABLE QString localFilePath(const QUrl& url) const;
    // Export to and import from a file of this computer that the server opens as this user.
    Q_INVOKABLE bool uploadGlobalSettings(const QString& filePath);
    Q_INVOKABLE bool downloadGlobalSettings(const QString& filePath);

  signals:
    void lastErrorChanged();

  private:
    void ReadMainSettings();
    void ReadServerSettings();
    // Sends one request and records its outcome; whether the server accepted it.
    bool Ask(const char* operation, const QString& page, const QString& action, const QJsonObject& data,
             QJsonObject* answer = nullptr);
    // Records a failure of the console's own (nothing was sent).
    void Refuse(const QString& error);
    void SetLastError(const QString& error);

    int selftestPeriod_ = 0;  // days
    int journalAudSize_ = 0;
    int journalEventAgg_ = 0;
    int journalEventSize_ = 0;
    int audLiveMinutes_ = 0;
    int journalTrafSize_ = 0;
    int journalTrafDelSize_ = 0;
    int trafLiveMinutes_ = 0;
    bool keslWatch_ = false;
    bool ravloWatch_ = false;
    bool registerSuccessfulSelftests_ = false;
    SettingsServerLoad server_;
    QString lastError_;
};
