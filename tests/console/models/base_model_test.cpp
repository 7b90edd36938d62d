#include "base_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <string>

#include "check_update_settings.h"
#include "console_test_access.h"
#include "temp_folder.h"

namespace {

using namespace std::chrono_literals;

// A model that counts its reloads.
class CountingModel : public BaseModel {
  public:
    int rowCount(const QModelIndex&) const override { return 0; }
    int columnCount(const QModelIndex&) const override { return 0; }
    QVariant data(const QModelIndex&, int) const override { return QVariant(); }
    void FillData() override { ++reloads; }

    int reloads = 0;
};

TEST(BaseModelTest, ReloadsOnTheGuiThreadWhenTheServerReplacesTheConfiguration) {
    TempFolder scratch;
    std::filesystem::create_directory(scratch / "wdl");
    CheckUpdateSettings* watcher =
        ConsoleTestAccess::UseWatcher(QString::fromStdString(scratch / "wdl"), 50ms);
    CountingModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    watcher->Start();

    scratch.Write("wdl/upd_interface.lock", "");
    // Within about one period; the reload itself comes as a queued call.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.reloads > 0; }, 5000));
    EXPECT_EQ(model.reloads, 1);
    watcher->Stop();
    ConsoleTestAccess::ForgetWatcher();
}

}  // namespace
