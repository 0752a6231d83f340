#include "platform/ReceiptQueue.h"

#include <cups/cups.h>

namespace platform {

namespace {

QString cupsSays() { return QString::fromUtf8(cupsLastErrorString()); }

}  // namespace

QString sendToPrintQueue(const QString& queue, const QByteArray& bytes)
{
    const QByteArray name = queue.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return QStringLiteral("没有名为 %1 的打印队列，或系统的打印服务没有运行").arg(queue);
    cupsFreeDests(1, dest);

    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), "receipt", 0, nullptr);
    if (job == 0)
        return QStringLiteral("打印队列 %1 不收这份小票（%2）").arg(queue, cupsSays());
    // Raw: the printer's own bytes, no filter in between.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, "receipt", CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE
        || cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK) {
        const QString why = cupsSays();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return QStringLiteral("打印队列 %1 没有收下这份小票（%2）").arg(queue, why);
    }
    return QString();
}

}  // namespace platform
