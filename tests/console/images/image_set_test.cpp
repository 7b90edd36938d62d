/*
 * Checks the generated screen images against the table from ScreenImages. The table must name each
 * listed file once, and the resources must hold exactly those files. Every image needs the pixel
 * size its @Nx suffix implies and must stand out on its backdrop. Dark-bar images must be white,
 * and no two images may be near copies. The window icon must stand out on light and dark
 * backgrounds. Regenerating the set must leave unchanged files untouched. Compiled loads an entry
 * from the resources by ":/" plus its path. VisibleShare paints an image on a backdrop colour and
 * counts the pixels that contrast with it.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cmath>

#include "image_set_writer.h"
#include "image_table.h"
#include "temp_folder.h"

namespace {

using console_images::Backdrop;
using console_images::image_entry_t;
using console_images::ScreenImages;

// Every image that the screens name, as a document at the root of the resource tree names it.
const char* const kScreenImageNames[] = {
    "res/alert.png",
    "res/allow.png",
    "res/status_warning.png",
    "res/check_button_off.png",
    "res/check_button_on.png",
    "res/status_enabled.png",
    "res/status_disabled.png",
    "res/status_staged.png",
    "res/filterButton.png",
    "res/removeButton.png",
    "res/icons/WDL Logo@2x.png",
    "res/icons/Mode-Private.png",
    "res/icons/mode_open@2x.png",
    "res/icons/mode_user_settings@2x.png",
    "res/icons/mode_private@2x.png",
    "res/icons/mode_off@2x.png",
    "res/icons/window-close.png",
    "res/icons/window-maximize.png",
    "res/icons/window-minimize.png",
    "res/icons/settings@2x.png",
    "res/icons/users@2x.png",
    "res/icons/hidemenu.png",
    "res/icons/navigation-exit@2x.png",
    "res/icons/navigation-log@2x.png",
    "res/icons/navigation-monitoring@2x.png",
    "res/icons/navigation-networkfilter@2x.png",
    "res/icons/navigation-template@2x.png",
    "res/icons/general-add.png",
    "res/icons/general-close.png",
    "res/icons/general-close@2x.png",
    "res/icons/general-connection@2x.png",
    "res/icons/general-connection-allow@2x.png",
    "res/icons/general-connection-block@2x.png",
    "res/icons/general-connection-block.png",
    "res/icons/general-delete.png",
    "res/icons/general-delete@2x.png",
    "res/icons/general-download@2x.png",
    "res/icons/general-levelup.png",
    "res/icons/general-lock@2x.png",
    "res/icons/general-port-block@2x.png",
    "res/icons/general-preferences.png",
    "res/icons/general-reset.png",
    "res/icons/general-reset@4x.png",
    "res/icons/general-save.png",
    "res/icons/general-search.png",
    "res/icons/general-settings.png",
    "res/icons/general-start@4x.png",
    "res/icons/general-upload.png",
    "res/icons/general-upload@2x.png",
    "res/icons/auxiliary-arrow-down.png",
    "res/icons/auxiliary-arrow-right.png",
    "res/icons/auxiliary-arrow-full-down.png",
    "res/icons/auxiliary-arrow-full-up.png",
    "res/icons/auxiliary-arrow-full-down@3x.png",
    "res/icons/auxiliary-arrow-full-up@3x.png",
    "res/newpack/auxiliary/white/firewall-internet.png",
    "res/newpack/auxiliary/white/firewall-custom.png",
    "res/newpack/auxiliary/white/firewall-vpn.png",
    "res/newpack/auxiliary/white/firewall-off.png",
    "res/newpack/auxiliary/white/firewall-notraffic.png",
    "res/newpack/modes/firewall-notraffic.png",
};

// The pixel ratio that Qt takes from a name.
int RatioInName(const QString& name) {
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("@(\\d)x\\.png$")).match(name);
    return match.hasMatch() ? match.captured(1).toInt() : 1;
}

QImage Compiled(const image_entry_t& entry) {
    // Paths are relative, such as "res/alert.png", so this loads ":/res/alert.png"; a file absent
    // from the resources gives a null image.
    return QImage(QStringLiteral(":/") + entry.path);
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double Luminance(const QColor& colour) {
    // Turns an sRGB channel in 0..1 into linear light: linear below the small threshold, a power
    // curve above it.
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The weights sum to 1, so white gives 1 and black gives 0.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    // Example: white on black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (lighter + 0.05) / (darker + 0.05);
}

// The share of an image's pixels that, painted on a backdrop, differ from it at a contrast of 1.5 or more.
double VisibleShare(QImage image, const QColor& backdrop) {
    // A ratio of 2 would make the painter draw the image at half its pixel size, leaving part of
    // the canvas as bare backdrop and lowering the share.
    image.setDevicePixelRatio(1);
    QImage painted(image.size(), QImage::Format_ARGB32);
    painted.fill(backdrop);
    // The image is alpha-blended over the fill, so fully transparent pixels stay exactly the
    // backdrop and never count.
    QPainter(&painted).drawImage(0, 0, image);
    int visible = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            if (Contrast(painted.pixelColor(x, y), backdrop) >= 1.5) ++visible;
        }
    }
    // Example: 30 contrasting pixels in a 24x24 image give 30 / 576, about 0.052, just above the
    // 0.05 that EveryImageStandsOutFromItsBackdrop needs.
    return static_cast<double>(visible) / (painted.width() * painted.height());
}

// A set collapses duplicate paths, which NamesEveryImageOfTheScreensOnce uses to detect them.
QSet<QString> TablePaths() {
    QSet<QString> paths;
    for (const image_entry_t& entry : ScreenImages()) paths.insert(entry.path);
    return paths;
}

}  // namespace

TEST(ConsoleImageSet, NamesEveryImageOfTheScreensOnce) {
    QSet<QString> expected;
    for (const char* name : kScreenImageNames) expected.insert(QString::fromUtf8(name));
    // Equality catches both an image missing from the table and one the screens do not use.
    EXPECT_EQ(TablePaths(), expected);
    // The vector is longer than the set only when some path appears twice.
    EXPECT_EQ(ScreenImages().size(), static_cast<size_t>(TablePaths().size())) << "a name is drawn twice";
}

TEST(ConsoleImageSet, CompilesInExactlyTheTable) {
    QSet<QString> compiled;
    // Walks every file under ":/res", including subfolders, so stray resources are caught too.
    for (QDirIterator it(QStringLiteral(":/res"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        // Dropping the leading ":/" leaves "res/...", the same form the table uses.
        compiled.insert(it.next().mid(2));
    }
    EXPECT_EQ(compiled, TablePaths());
}

TEST(ConsoleImageSet, EveryImageHasThePixelSizeItsNameGives) {
    for (const image_entry_t& entry : ScreenImages()) {
        SCOPED_TRACE(entry.path.toStdString());
        const QImage image = Compiled(entry);
        ASSERT_FALSE(image.isNull());
        const int ratio = RatioInName(entry.path);
        // Example: a side of 24 with "@2x" must be 48x48 pixels.
        EXPECT_EQ(image.size(), QSize(entry.size * ratio, entry.size * ratio));
        // Qt reads the same ratio from the name, so the image shows at its side in logical pixels.
        EXPECT_EQ(image.devicePixelRatio(), ratio);
    }
}

TEST(ConsoleImageSet, EveryImageStandsOutFromItsBackdrop) {
    for (const image_entry_t& entry : ScreenImages()) {
        SCOPED_TRACE(entry.path.toStdString());
        // At least 5% of the pixels must contrast by 1.5 or more with the backdrop the table
        // assigns.
        EXPECT_GE(VisibleShare(Compiled(entry), console_images::BackdropColour(entry.backdrop)), 0.05);
    }
}

// The footer's images say so in their names, and everything on the dark bars is drawn the same way.
TEST(ConsoleImageSet, ImagesOnTheDarkBarsAreWhite) {
    int checked = 0;
    for (const image_entry_t& entry : ScreenImages()) {
        // Only these two backdrops count as dark bars.
        const bool onDarkBar = entry.backdrop == Backdrop::kDarkSlate || entry.backdrop == Backdrop::kBlueBar;
        // Placement in a "/white/" folder is allowed only for images shown on a dark bar.
        if (entry.path.contains(QStringLiteral("/white/"))) {
            EXPECT_TRUE(onDarkBar) << entry.path.toStdString();
        }
        // Logo images are left out of the white check even when they sit on a dark bar.
        if (!onDarkBar || entry.path.contains(QStringLiteral("Logo"))) continue;
        SCOPED_TRACE(entry.path.toStdString());
        // Converting first makes pixelColor read plain ARGB, whatever format the file loaded in.
        const QImage image = Compiled(entry).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only fully transparent pixels are skipped; partly transparent ones must still be
                // near white.
                if (pixel.alpha() == 0) continue;
                // Each channel must be 250 or above. Being an ASSERT in the test body, the first
                // bad pixel ends the whole test.
                ASSERT_GE(std::min({pixel.red(), pixel.green(), pixel.blue()}), 250) << x << "," << y;
            }
        }
        ++checked;
    }
    // The floor on the count keeps the test from passing with nothing checked if the backdrops in
    // the table change.
    EXPECT_GE(checked, 16);  // window buttons, navigation, footer
}

// A drawing given to two names by mistake shows as two equal images.
TEST(ConsoleImageSet, NoTwoImagesAreAlike) {
    const std::vector<image_entry_t>& entries = ScreenImages();
    for (size_t i = 0; i < entries.size(); ++i) {
        const QImage first = Compiled(entries[i]);
        for (size_t j = i + 1; j < entries.size(); ++j) {
            const QImage second = Compiled(entries[j]);
            // Images of different sizes are never compared.
            if (first.size() != second.size()) continue;
            int differing = 0;
            for (int y = 0; y < first.height(); ++y) {
                // pixel() compares whole ARGB values, so even a difference in alpha alone counts.
                for (int x = 0; x < first.width(); ++x) differing += first.pixel(x, y) != second.pixel(x, y);
            }
            // More than 2% must differ. Example: for 24x24, 576 / 50 is 11 in integer division, so
            // at least 12 pixels.
            EXPECT_GT(differing, first.width() * first.height() / 50)
                << entries[i].path.toStdString() << " and " << entries[j].path.toStdString();
        }
    }
}

TEST(ConsoleImageSet, WindowIconIsWrittenForTheInstallation) {
    // The icon's path comes from the build as a macro; the file is written outside the resources.
    const QImage icon(QStringLiteral(PW_WINDOW_ICON));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(256, 256));
    // The icon must show at least 30% visible pixels on both white and the dark slate backdrop.
    EXPECT_GE(VisibleShare(icon, Qt::white), 0.3);
    EXPECT_GE(VisibleShare(icon, console_images::BackdropColour(Backdrop::kDarkSlate)), 0.3);
}

// The build runs the generator whenever it is rebuilt; files that it leaves alone keep the resources and
// the program from being rebuilt after it.
TEST(ConsoleImageSet, WritingTheSetAgainRewritesOnlyWhatChanged) {
    TempFolder temp;
    const QString folder = QString::fromStdString(temp.Path());
    // The first write fills an empty temporary folder with the whole set.
    ASSERT_TRUE(console_images::WriteImageSet(folder));
    // A fixed old modification time tells which files the second write left untouched.
    const QDateTime old(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    QStringList files;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        files << file.fileName();
        // The file is opened first because setFileTime works only on an open file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // The folder holds one file per table entry plus two more files.
    ASSERT_EQ(files.size(), static_cast<int>(ScreenImages().size()) + 2);  // and the icon and resource file
    const QString spoilt = folder + QStringLiteral("/tree/res/icons/WDL Logo@2x.png");
    ASSERT_TRUE(files.contains(spoilt));
    {
        QFile file(spoilt);
        // The file is overwritten with non-image bytes and backdated, so the generator can find
        // the change only by its content, not by its time.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0);
        file.setFileTime(old, QFileDevice::FileModificationTime);
    }

    ASSERT_TRUE(console_images::WriteImageSet(folder));
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        // Every file but the spoilt one keeps the old time; the spoilt one alone gets a new time.
        EXPECT_EQ(QFileInfo(path).lastModified() == old, path != spoilt);
    }
    const QImage restored(spoilt);
    // The rewritten file loads again as a real 96x96 image.
    EXPECT_EQ(restored.size(), QSize(96, 96));
}
