#include "base_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QTest>
#include <chrono>
#include <string>

#include "check_update_settings.h"
#include "console_test_access.h"
#include "temp_folder.h"

namespace {

using namespace std::chrono_literals;

// A model that counts its lists, and whether each kept what was staged.
class CountingModel : public BaseModel {
  public:
    int rowCount(const QModelIndex&) const override { return 0; }
    int columnCount(const QModelIndex&) const override { return 0; }
    QVariant data(const QModelIndex&, int) const override { return QVariant(); }
    void List(bool keepStaged) override {
        ++reloads;
        keptStaged = keepStaged;
    }

    using BaseModel::ScheduleList;

    int reloads = 0;
    bool keptStaged = false;
};

TEST(BaseModelTest, ReloadsOnTheGuiThreadWhenTheServerReplacesTheConfiguration) {
    TempFolder scratch;
    CheckUpdateSettings* watcher =
        ConsoleTestAccess::UseWatcher(QString::fromStdString(scratch.Path()), geteuid(), 50ms);
    CountingModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    watcher->Start();

    scratch.Write("upd_interface.lock", "");
    // Within about one period; the reload itself comes as a queued call.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.reloads > 0; }, 5000));
    EXPECT_EQ(model.reloads, 1);
    EXPECT_TRUE(model.keptStaged);
    watcher->Stop();
    ConsoleTestAccess::ForgetWatcher();
}

// A screen sets several properties of a new model at once: one list asks for what they all say, and it
// drops what is staged when any of the calls drops it.
TEST(BaseModelTest, ListsAskedForInOneTurnGoAsOne) {
    CountingModel model;
    EXPECT_FALSE(model.busy());
    model.ScheduleList(true);
    model.FillData();
    model.refresh();
    EXPECT_TRUE(model.busy()) << "from the first call on";
    EXPECT_EQ(model.reloads, 0) << "not from inside the calls";
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.reloads > 0; }, 5000));
    EXPECT_EQ(model.reloads, 1);
    EXPECT_FALSE(model.keptStaged);
    EXPECT_FALSE(model.busy()) << "a model that posts nothing is done";
}

}  // namespace
