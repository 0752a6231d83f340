// The toolkit's message boxes and file dialogs as the program shows them:
// Chinese throughout, and wide enough for their texts.
#include "platform/DialogLooks.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// A folder as a shop's would look: a subfolder and books of almost a megabyte.
class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        // The Chinese catalogue must be installed, because every expected text in these tests is
        // the Chinese one. A null translator stops the test at once.
        translator = platform::installToolkitTranslations(*qApp);
        ASSERT_NE(translator, nullptr) << "qtbase_zh_CN.qm not found (package qt6-translations-l10n)";
        // The subfolder and the file are the two rows that both file-list tests count.
        ASSERT_TRUE(QDir(dir.path()).mkdir("备份"));
        QFile books(dir.filePath("data.mdb"));
        ASSERT_TRUE(books.open(QIODevice::WriteOnly));
        books.write(QByteArray(983552, '\0'));  // 960.5 KiB
    }
    void TearDown() override {
        // The translator is removed from the application before it is deleted, so the next test
        // never starts with it still installed.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }

    // QTemporaryDir deletes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir dir;
    QTranslator* translator = nullptr;
};

TEST_F(Folder, TheFileListCallsAFolderAFolderInChinese) {
    QFileSystemModel model;
    QEventLoop loaded;
    // The connection is made before setRootPath so the model cannot load the folder before anyone
    // is listening. exec() then blocks until the folder's rows are filled in.
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &loaded, &QEventLoop::quit);
    const QModelIndex root = model.setRootPath(dir.path());
    loaded.exec();
    const QModelIndex folder = model.index(dir.filePath("备份"));
    ASSERT_TRUE(folder.isValid());
    // Column 2 is the type column, as the header check on the next line confirms.
    EXPECT_EQ(model.data(folder.siblingAtColumn(2)).toString(), "文件夹");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "类型");
    EXPECT_EQ(model.rowCount(root), 2);
}

TEST_F(Folder, TheFileDialogShowsSizesTypesAndDatesWhole) {
    for (QFileDialog::AcceptMode mode : {QFileDialog::AcceptSave, QFileDialog::AcceptOpen}) {
        SCOPED_TRACE(mode == QFileDialog::AcceptSave ? "save" : "open");
        // The third argument preselects data.mdb, so the dialog opens on the temporary folder.
        QFileDialog dialog(nullptr, QString(), dir.filePath("data.mdb"));
        // A native dialog would have no QFileSystemModel or "treeView" child for the test to
        // inspect.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(mode);
        dialog.setViewMode(QFileDialog::Detail);
        // The columns are fitted before the dialog is shown. The widths are read only after the
        // folder loads, so they must still hold once the rows have arrived.
        platform::fitFileColumns(dialog);
        auto* model = dialog.findChild<QFileSystemModel*>();
        auto* view = dialog.findChild<QTreeView*>("treeView");
        ASSERT_NE(model, nullptr);
        ASSERT_NE(view, nullptr);
        QEventLoop loaded;
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &loaded, &QEventLoop::quit);
        dialog.show();
        loaded.exec();
        // This lets events posted during the load run before any width is read.
        QApplication::processEvents();
        ASSERT_EQ(model->rowCount(view->rootIndex()), 2);
        // Columns 1 to 3 are size, type and date. The name column is not checked.
        for (int column = 1; column <= 3; ++column) {
            SCOPED_TRACE(model->headerData(column, Qt::Horizontal).toString().toStdString());
            // The cast calls the base class's public declaration. Because the function is virtual,
            // the tree view's own version still runs.
            EXPECT_GE(view->columnWidth(column), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column));
            // The header's hint covers the translated column title, so the title must fit as well
            // as the widest cell.
            EXPECT_GE(view->columnWidth(column), view->header()->sectionSizeHint(column));
        }
        dialog.hide();
    }
}

// A short message makes a narrow box; its caption must still fit the title
// bar beside a desktop's window icon and three buttons (200 pixels).
TEST(MessageBoxWidth, ANarrowBoxStillShowsItsWholeCaption) {
    // One caption is two characters long and the other is a long mixed one. Both go into a box
    // whose text is only "OK".
    for (const char* caption : {"提示", "Tavrin进销存管理软件"}) {
        SCOPED_TRACE(caption);
        // With the text "OK", the box's own content is narrow, so any width beyond that must come
        // from widenForCaption.
        QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), "OK", QMessageBox::Ok);
        platform::widenForCaption(box);
        box.show();
        QApplication::processEvents();
        // The caption is measured in the application font set for the QMdiSubWindowTitleBar class.
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        EXPECT_GE(box.width(), title.horizontalAdvance(QString::fromUtf8(caption)) + 200);
        box.hide();
    }
}

}  // namespace
