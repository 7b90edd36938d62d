#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class PendingRequests;

// The server's settings for the screens: the main settings (self-test period, journal limits and
// lifetimes, the watches), the central settings file's source, the network mode, and the export and
// import of the whole configuration. Periods are shown in days and lifetimes in minutes; the server keeps
// seconds. Nothing waits for the server: each operation that asks it comes back through its ...Done
// signal with its outcome (empty on success, else the server's own refusal text or the client's failure,
// for the screen to show), which lastError keeps too; `busy` holds meanwhile. The getters give what was
// read last; settingsRead() tells when that changed.
class SettingsInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    // The source of the central settings file, as the server keeps it.
    struct SettingsServerLoad {
        QString address;
        int period = 0;  // minutes
        int localPriority = 0;
    };

    // Asks for the main settings, then the server settings.
    explicit SettingsInfo(QObject* parent = nullptr);

    QString lastError() const { return lastError_; }
    bool busy() const;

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
    // `period` in minutes. A period that is negative or too long for the server is refused unsent. The
    // server settings are read again once stored: setServerSettingsDone.
    Q_INVOKABLE void setServerSettings(const QString& address, int period);
    // Days, counts and minutes as the getters give them. A self-test period or a lifetime that is
    // negative or too long for the server refuses the whole change unsent. The main settings are read
    // again once stored: setMainSettingsDone.
    Q_INVOKABLE void setMainSettings(int selftestPeriod, int journalAudSize, int journalEventSize,
                                     int aud_sec_live, int journalTrafSize, int journalTrafDel,
                                     int journalTrafLiveSec, bool keslWatch, bool ravloWatch,
                                     bool register_successful_selftests);
    // Asks for the mode in force: getNetModeDone.
    Q_INVOKABLE void getNetMode();
    // Stores the mode (0-4 only) and has the rules applied: setNetModeDone.
    Q_INVOKABLE void setNetMode(int mode);
    // The path to send for the file that a file dialog chose: canonical, without links; empty for a
    // URL that names no file of this computer.
    Q_INVOKABLE QString localFilePath(const QUrl& url) const;
    // Export to and import from a file of this computer that the server opens as this user.
    Q_INVOKABLE void uploadGlobalSettings(const QString& filePath);
    Q_INVOKABLE void downloadGlobalSettings(const QString& filePath);

  signals:
    void lastErrorChanged();
    void busyChanged();
    // The main or the server settings were read: the getters tell what the server holds.
    void settingsRead();
    // The outcome of each operation: empty on success, else why not.
    void setServerSettingsDone(const QString& error);
    void setMainSettingsDone(const QString& error);
    void setNetModeDone(const QString& error);
    void uploadGlobalSettingsDone(const QString& error);
    void downloadGlobalSettingsDone(const QString& error);
    // The mode in force (0-4), or -1 when it could not be read.
    void getNetModeDone(int mode);

  private:
    using done_t = std::function<void(const QString& error)>;

    void ReadMainSettings(const done_t& done = nullptr);
    void ReadServerSettings(const done_t& done = nullptr);
    // Posts one request; `accepted` gets the answer when the server accepted it, `done` the outcome
    // (also recorded) otherwise.
    void Ask(const char* operation, const QString& page, const QString& action, const QJsonObject& data,
             const done_t& done, const std::function<void(const QJsonObject&)>& accepted);
    // Records a failure of the console's own (nothing was sent) and reports it to `done`.
    void Refuse(const QString& error, const done_t& done);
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
    PendingRequests* requests_;
};
