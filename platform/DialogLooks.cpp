#include "platform/DialogLooks.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTreeView>

namespace platform {

namespace {

// What a title bar takes besides its caption: the window icon, the close,
// maximise and minimise buttons and the frame, on the plainest desktops too.
constexpr int kTitleBarRest = 200;

}  // namespace

void widenForCaption(QMessageBox& box) {
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    const int wanted = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRest;
    // A message box sizes itself to its text and ignores a minimum width; a
    // spacer across its layout is what it measures.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

void fitFileColumns(QFileDialog& dialog) {
    // Only the toolkit's own dialog has a list to fit; a desktop's native
    // one looks after itself.
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!model || !view) return;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
        for (int column = 1; column < view->header()->count(); ++column) view->resizeColumnToContents(column);
    });
}

}  // namespace platform
