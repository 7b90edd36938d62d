#pragma once

#include <QObject>
#include <QUrl>

#include "double_recorder.h"

class SettingsInfoDouble : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    explicit SettingsInfoDouble(QObject* parent = nullptr)
        : QObject(parent), recorder_(this, "SettingsInfo") {}

    QString lastError() const { return recorder_.Read<QString>("lastError"); }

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
    Q_INVOKABLE bool saveBackup(const QString& filePath) {
        return recorder_.Call<bool>("saveBackup", {filePath});
    }
    Q_INVOKABLE void setServerSettings(const QString& address, int period) {
        recorder_.Call("setServerSettings", {address, period});
    }
    Q_INVOKABLE void setMainSettings(int selftestPeriod, int journalAudSize, int journalEventSize,
                                     int aud_sec_live, int journalTrafSize, int journalTrafDel,
                                     int journalTrafLiveSec, bool keslWatch, bool ravloWatch,
                                     bool register_successful_selftests) {
        recorder_.Call("setMainSettings", {selftestPeriod, journalAudSize, journalEventSize, aud_sec_live,
                                           journalTrafSize, journalTrafDel, journalTrafLiveSec, keslWatch,
                                           ravloWatch, register_successful_selftests});
    }
    Q_INVOKABLE int getNetMode() { return recorder_.Call<int>("getNetMode"); }
    Q_INVOKABLE bool setNetMode(int mode) { return recorder_.Call<bool>("setNetMode", {mode}); }
    Q_INVOKABLE QString localFilePath(const QUrl& url) const {
        return recorder_.Call<QString>("localFilePath", {url});
    }
    Q_INVOKABLE bool uploadGlobalSettings(const QString& filePath) {
        return recorder_.Call<bool>("uploadGlobalSettings", {filePath});
    }
    Q_INVOKABLE bool downloadGlobalSettings(const QString& filePath) {
        return recorder_.Call<bool>("downloadGlobalSettings", {filePath});
    }

  signals:
    void lastErrorChanged();

  private:
    DoubleRecorder recorder_;
};
