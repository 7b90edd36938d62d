/*
 * Tests local_file_path::FromUrl, which turns a file URL from a dialog into an absolute local
 * path. A fixture builds a scratch folder holding a real folder with a file, plus a link to each.
 * The cases expect links and dot segments to be resolved, percent-encoding decoded, and missing
 * folders kept as written. Any URL that names no local file yields an empty string.
 */
#include "local_file_path.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

namespace {

// A folder "real" with a file in it, and links to both: the server refuses a path with a link in it.
class LocalFilePathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.isValid());
        // The base is canonicalised because the temporary folder's own path may run through a
        // link, and expected paths must be free of links to compare equal.
        base_ = QFileInfo(scratch_.path()).canonicalFilePath();
        ASSERT_TRUE(QDir(base_).mkdir("real"));
        QFile existing(base_ + "/real/exists.json");
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::link(base_ + "/real", base_ + "/link"));
        ASSERT_TRUE(QFile::link(base_ + "/real/exists.json", base_ + "/real/linked.json"));
    }

    QString base_;

  private:
    // Though declared after base_, scratch_ is built with the fixture, before SetUp runs, and by
    // default removes the folder and its links when the fixture is destroyed.
    QTemporaryDir scratch_;
};

TEST_F(LocalFilePathTest, ADialogsUrlNamesTheFileWithoutLinks) {
    struct case_t {
        const char* what;
        QString url;
        QString path;  // relative to the scratch folder
    };
    const QString file = "file://" + base_;
    // In the last row neither missing nor gone exists on disk, yet the .. is still folded away, so
    // a path with no link to resolve is normalised as text.
    const std::vector<case_t> cases = {
        {"a file to be made", file + "/real/new.json", "/real/new.json"},
        {"percent-encoded Cyrillic, a blank and a hash", file + "/real/%D1%84%D0%B0%D0%B9%D0%BB%20%231.json",
         "/real/файл #1.json"},
        {"an existing file in a linked folder", file + "/link/exists.json", "/real/exists.json"},
        {"a file to be made in a linked folder", file + "/link/new.json", "/real/new.json"},
        {"a linked file", file + "/real/linked.json", "/real/exists.json"},
        {"dots and doubled slashes", file + "/real/../link/.//new.json", "/real/new.json"},
        {"a folder that does not exist", file + "/missing/../gone/new.json", "/gone/new.json"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(local_file_path::FromUrl(QUrl(c.url)), base_ + c.path);
    }
}

TEST_F(LocalFilePathTest, AUrlOfNoLocalFileNamesNothing) {
    // A relative file URL, a remote host, the bare root and a path with no scheme all name no
    // local file.
    const std::vector<QString> urls = {"",
                                       "http://example.org/settings.json",
                                       "file://otherhost/settings.json",
                                       "file:settings.json",
                                       "file:///",
                                       "/home/user/settings.json"};
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(local_file_path::FromUrl(QUrl(url)), QString());
    }
}

}  // namespace
