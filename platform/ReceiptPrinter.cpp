/*
 * Lays the receipt out once for the settings' paper, then picks a road by printer kind. Thermal
 * kinds (device, network, queue) get the rows as ESC/POS bytes through sendReceiptBytes; a
 * PrintWait keeps the windows painted meanwhile and, after a second, offers a box to give up. A
 * system printer or a PDF file gets the rows drawn as a page, and the screen kind shows them in a
 * modal window. Every road returns a reason as text instead of throwing, empty on success.
 */
#include "platform/ReceiptPrinter.h"

#include "platform/CancelBox.h"
#include "platform/Platform.h"
#include "platform/ReceiptPage.h"
#include "platform/ReceiptSend.h"
#include "sales/receipt/EscPos.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

namespace platform {

namespace {

// The box appears on the first goOn call whose waited time reaches this, e.g. a call at 1020 ms.
constexpr ReceiptMillis kBoxAfter{1000};

// The wait for a printer, as the user lives through it: windows repaint,
// take no input, and after a second a box offers to give up.
class PrintWait {
public:
    // The send has returned, whatever its outcome, so the box goes with the wait.
    ~PrintWait() { closeCancelBox(box_); }

    bool goOn(ReceiptMillis waited) {
        // Once cancelled, no box is made again.
        if (!cancelled_ && !box_ && waited >= kBoxAfter) {
            box_ = cancelBox(QStringLiteral("正在打印小票…"), nullptr, QStringLiteral("cancelPrint"),
                             [this] { cancelled_ = true; });
            interaction().showWaiting(box_);
        }
        const bool boxUp = box_ && box_->isVisible() && !cancelled_;
        // User input is let through only while the box is up, so the cashier can press cancel but
        // cannot use the till behind it.
        QCoreApplication::processEvents(boxUp ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        return !cancelled_;
    }

private:
    QPointer<QDialog> box_;
    bool cancelled_ = false;
};

}  // namespace

QString printReceipt(QWidget* owner, const receipt::Settings& settings, const receipt::Receipt& r) {
    // The rows are laid out before the kind is known, even for None.
    const QList<receipt::Row> rows = receipt::layOut(r, settings.paper);
    switch (settings.kind) {
        case receipt::PrinterKind::None:
            return QStringLiteral("还没有设置小票打印机（其他功能 → 小票设置）");
        case receipt::PrinterKind::Device:
        case receipt::PrinterKind::Network:
        case receipt::PrinterKind::Queue: {
            // Lives for the whole send; the goOn lambda holds it by reference.
            PrintWait wait;
            const ReceiptSent sent =
                sendReceiptBytes(settings, receipt::escPos(rows, settings.print), kReceiptSendLimit,
                                 [&wait](ReceiptMillis waited) { return wait.goOn(waited); });
            return sent.problem;
        }
        case receipt::PrinterKind::System:
            return receiptToPrinter(settings.queue, rows, settings.paper);
        case receipt::PrinterKind::Pdf:
            return receiptToPdf(settings.pdf, rows, settings.paper);
        case receipt::PrinterKind::Screen: {
            ReceiptScreen screen(owner, rows, settings.paper);
            showModal(&screen);
            return QString();
        }
    }
    // Reached only when kind holds a value none of the cases name.
    return QString();
}

}  // namespace platform
