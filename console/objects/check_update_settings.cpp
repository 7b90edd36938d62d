#include "check_update_settings.h"

#include <QDebug>
#include <QFile>
#include <QThread>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kFolder = "/tmp/wdl";
const char* const kMarkerName = "upd_interface.lock";
constexpr std::chrono::seconds kPeriod(5);

QString Text(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message().c_str());
}

}  // namespace

std::unique_ptr<CheckUpdateSettings> CheckUpdateSettings::instance_;

CheckUpdateSettings* CheckUpdateSettings::GetInstance() {
    if (!instance_) instance_.reset(new CheckUpdateSettings(QString::fromLatin1(kFolder), kPeriod));
    return instance_.get();
}

CheckUpdateSettings::CheckUpdateSettings(const QString& folder, std::chrono::milliseconds period)
    : folder_(folder), period_(period) {}

CheckUpdateSettings::~CheckUpdateSettings() {
    Stop();
}

void CheckUpdateSettings::Start() {
    if (thread_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    thread_.reset(QThread::create([this] { Run(); }));
    thread_->setObjectName(QStringLiteral("CheckUpdateSettings"));
    thread_->start(QThread::InheritPriority);
}

void CheckUpdateSettings::Stop() {
    if (!thread_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_->wait();
    thread_.reset();
}

void CheckUpdateSettings::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        CheckOnce();
        lock.lock();
        wake_.wait_for(lock, period_, [this] { return stopping_; });
    }
}

void CheckUpdateSettings::CheckOnce() {
    const fs::path folder = QFile::encodeName(folder_).toStdString();
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error))) {
        if (!fs::create_directories(folder, error) && error) {
            qWarning().noquote() << "Error create directory: " + Text(error);
        } else {
            // Every user's console shares the folder with the server.
            fs::permissions(folder, fs::perms::all, error);
            if (error) qWarning().noquote() << "Error chmod to directory: " + Text(error);
        }
    }
    const fs::path marker = folder / kMarkerName;
    if (!fs::exists(fs::symlink_status(marker, error))) return;
    emit needUpdate();
    // A marker that stays is seen again next time, and the delete retried.
    if (!fs::remove(marker, error) && error) qWarning().noquote() << "Error remove file lock: " + Text(error);
}
