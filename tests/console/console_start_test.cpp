#include "console_start.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "log_capture.h"
#include "temp_folder.h"

namespace {

// Texts of Qt's own that the console shows: the buttons of its message boxes and of the file dialogs.
struct qt_text_t {
    const char* context;
    const char* english;
    const char* russian;
};

const qt_text_t kQtTexts[] = {
    {"QPlatformTheme", "Cancel", "Отмена"},
    {"QFileDialog", "&Open", "&Открыть"},
    {"QFileDialog", "&Save", "&Сохранить"},
};

std::string Translated(const qt_text_t& text) {
    return QCoreApplication::translate(text.context, text.english).toStdString();
}

// One test for both cases: a loaded translation stays with the application object of the whole run.
TEST(ConsoleStartTest, QtsOwnTextsAreRussianOnceItsTranslationsAreLoaded) {
    {
        SCOPED_TRACE("a folder without them");
        TempFolder empty;
        LogCapture log;
        EXPECT_FALSE(console_start::LoadQtTranslations(*QCoreApplication::instance(),
                                                       QString::fromStdString(empty.Path())));
        EXPECT_TRUE(log.Text().contains("Qt's Russian translations not found in " +
                                        QString::fromStdString(empty.Path())))
            << log.Text().toStdString();
        for (const qt_text_t& text : kQtTexts) EXPECT_EQ(Translated(text), text.english);
    }
    {
        SCOPED_TRACE("Qt's own folder");
        EXPECT_TRUE(console_start::LoadQtTranslations(*QCoreApplication::instance()));
        for (const qt_text_t& text : kQtTexts) EXPECT_EQ(Translated(text), text.russian);
    }
}

}  // namespace
