/*
 * Settings double with two kinds of operations. The getters, saveBackup and localFilePath answer
 * the script at once, while the operations that change settings or ask the net mode take their
 * answer at call time and emit the matching ...Done signal later from the event loop. busy and
 * lastError are scripted reads, settingsRead is never emitted by this class, and each call is
 * recorded under "SettingsInfo" with its arguments in declared order.
 */
#pragma once

#include <QObject>
#include <QUrl>

#include "double_recorder.h"

// The answers scripted for the operations that ask the server are what their ...Done signal tells (an
// error, "" for done; the mode for getNetMode), told from the event loop.
class SettingsInfoDouble : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    explicit SettingsInfoDouble(QObject* parent = nullptr)
        : QObject(parent), recorder_(this, "SettingsInfo") {}

    QString lastError() const { return recorder_.Read<QString>("lastError"); }
    bool busy() const { return recorder_.Read<bool>("busy"); }

    // Each getter returns whatever the script holds for its own name; the values are not linked,
    // so scripting getPeriod does not change getAddress.
    Q_INVOKABLE QString getAddress() const { return recorder_.Call<QString>("getAddress"); }
    Q_INVOKABLE int getPeriod() const { return recorder_.Call<int>("getPeriod"); }
    Q_INVOKABLE int getPriority() const { return recorder_.Call<int>("getPriority"); }
    Q_INVOKABLE int getSelftestPeriod() const { return recorder_.Call<int>("getSelftestPeriod"); }
    Q_INVOKABLE int getJournalAuditSize() const { return recorder_.Call<int>("getJournalAuditSize"); }
    Q_INVOKABLE int getJournalEventAgg() const { return recorder_.Call<int>("getJournalEventAgg"); }
    Q_INVOKABLE int getJournalEventSize() const { return recorder_.Call<int>("getJournalEventSize"); }
    Q_INVOKABLE int getAuditLiveSec() const { return recorder_.Call<int>("getAuditLiveSec"); }
    Q_INVOKABLE int getJournalTrafficSize() const { return recorder_.Call<int>("getJournalTrafficSize"); }
    Q_INVOKABLE int getJournalTrafficDelSize() const {
        return recorder_.Call<int>("getJournalTrafficDelSize");
    }
    Q_INVOKABLE int getTrafficLiveSec() const { return recorder_.Call<int>("getTrafficLiveSec"); }
    Q_INVOKABLE bool isKeslWatch() const { return recorder_.Call<bool>("isKeslWatch"); }
    Q_INVOKABLE bool isRavloWatch() const { return recorder_.Call<bool>("isRavloWatch"); }
    Q_INVOKABLE bool is_register_successful_selftests() const {
        return recorder_.Call<bool>("is_register_successful_selftests");
    }
    // Returns the script's answer at once, unlike the upload and download below, which answer
    // through signals.
    Q_INVOKABLE bool saveBackup(const QString& filePath) {
        return recorder_.Call<bool>("saveBackup", {filePath});
    }
    Q_INVOKABLE void setServerSettings(const QString& address, int period) {
        // address and period are recorded in that order, so a test checks them by position.
        const QString error = recorder_.Call<QString>("setServerSettings", {address, period});
        recorder_.Later([this, error] { emit setServerSettingsDone(error); });
    }
    Q_INVOKABLE void setMainSettings(int selftestPeriod, int journalAudSize, int journalEventSize,
                                     int aud_sec_live, int journalTrafSize, int journalTrafDel,
                                     int journalTrafLiveSec, bool keslWatch, bool ravloWatch,
                                     bool register_successful_selftests) {
        // All ten arguments are recorded by position in the order of the parameter list, from
        // selftestPeriod first to register_successful_selftests last; the seventh is
        // journalTrafLiveSec.
        const QString error = recorder_.Call<QString>(
            "setMainSettings",
            {selftestPeriod, journalAudSize, journalEventSize, aud_sec_live, journalTrafSize, journalTrafDel,
             journalTrafLiveSec, keslWatch, ravloWatch, register_successful_selftests});
        recorder_.Later([this, error] { emit setMainSettingsDone(error); });
    }
    Q_INVOKABLE void getNetMode() {
        // Here the scripted answer is the mode itself, an int rather than an error text, and
        // getNetModeDone carries it unchanged.
        const int mode = recorder_.Call<int>("getNetMode");
        recorder_.Later([this, mode] { emit getNetModeDone(mode); });
    }
    Q_INVOKABLE void setNetMode(int mode) {
        const QString error = recorder_.Call<QString>("setNetMode", {mode});
        recorder_.Later([this, error] { emit setNetModeDone(error); });
    }
    // Turning a URL into a path is scripted too, so the path a screen derives from a URL is
    // whatever the test scripts.
    Q_INVOKABLE QString localFilePath(const QUrl& url) const {
        return recorder_.Call<QString>("localFilePath", {url});
    }
    Q_INVOKABLE void uploadGlobalSettings(const QString& filePath) {
        // The file path appears only in the record; the Done signal carries just the error.
        const QString error = recorder_.Call<QString>("uploadGlobalSettings", {filePath});
        recorder_.Later([this, error] { emit uploadGlobalSettingsDone(error); });
    }
    Q_INVOKABLE void downloadGlobalSettings(const QString& filePath) {
        const QString error = recorder_.Call<QString>("downloadGlobalSettings", {filePath});
        recorder_.Later([this, error] { emit downloadGlobalSettingsDone(error); });
    }

  signals:
    void lastErrorChanged();
    void busyChanged();
    void settingsRead();
    void setServerSettingsDone(const QString& error);
    void setMainSettingsDone(const QString& error);
    void setNetModeDone(const QString& error);
    void uploadGlobalSettingsDone(const QString& error);
    void downloadGlobalSettingsDone(const QString& error);
    void getNetModeDone(int mode);

  private:
    DoubleRecorder recorder_;
};
