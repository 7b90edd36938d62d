/*
 * Collects Qt log messages into one mutex-guarded string while a LogCapture lives, installing a
 * handler on construction and restoring the previous one on destruction.
 */
#include "log_capture.h"

#include <mutex>

namespace {

std::mutex gMutex;
QString gText;

void Collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::lock_guard<std::mutex> lock(gMutex);
    gText += message + '\n';
}

}  // namespace

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(gMutex);
    gText.clear();
    previous_ = qInstallMessageHandler(Collect);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
}

QString LogCapture::Text() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gText;
}
