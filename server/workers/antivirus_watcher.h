#pragma once

#include <QObject>
#include <memory>

class fs_wrapper_t;
class process_wrapper_t;

// The worker that follows the antivirus product and blocks all traffic while it reports a threat,
// on a thread of its own, with wrappers of its own (not those the page handlers share). Run()
// starts when its thread does.
class AntivirusWatcher : public QObject {
    Q_OBJECT
  public:
    AntivirusWatcher(std::shared_ptr<process_wrapper_t> process, std::shared_ptr<fs_wrapper_t> fs);

  public slots:
    void Run();

  private:
    std::shared_ptr<process_wrapper_t> process_;
    std::shared_ptr<fs_wrapper_t> fs_;
};
