#include "platform/ReceiptQueue.h"

#include "platform/ReceiptSendWait.h"

#include <cups/cups.h>

#include <cstdio>

namespace platform {

namespace {

QString cupsSays() { return QString::fromUtf8(cupsLastErrorString()); }

// The connection's every wait for the print service, asking the send's wait
// each slice. Once it says stop, it stays stopped.
struct Asking {
    ReceiptWait& wait;
    ReceiptWait::Stop stop = ReceiptWait::Stop::No;

    bool stopped() {
        if (stop == ReceiptWait::Stop::No) stop = wait.check();
        return stop != ReceiptWait::Stop::No;
    }
};

int keepWaiting(http_t*, void* asking) { return static_cast<Asking*>(asking)->stopped() ? 0 : 1; }

class Connection {
public:
    explicit Connection(http_t* http) : http_(http) {}
    ~Connection() {
        if (http_) httpClose(http_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    http_t* get() const { return http_; }

private:
    http_t* http_;
};

// A job for the queue, asked for on this connection only. (cupsCreateJob
// would look the queue up again, and on a miss ask the service over a
// connection of its own, without any limit, and browse the network.)
int createJob(http_t* http, const char* queue, ipp_status_t* status) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue);
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "receipt");
    char resource[HTTP_MAX_URI];
    snprintf(resource, sizeof resource, "/printers/%s", queue);
    ipp_t* response = cupsDoRequest(http, request, resource);
    *status = cupsLastError();
    int job = 0;
    if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) job = ippGetInteger(id, 0);
    ippDelete(response);
    return *status <= IPP_STATUS_OK_CONFLICTING ? job : 0;
}

}  // namespace

QString sendToPrintQueue(const QString& queue, const QByteArray& bytes, ReceiptWait& wait) {
    const QString missing = QStringLiteral("没有名为 %1 的打印队列，或系统的打印服务没有运行").arg(queue);
    Asking asking{wait};
    const auto stoppedText = [&] {
        return asking.stop == ReceiptWait::Stop::GivenUp ? QStringLiteral("打印队列 %1：已取消").arg(queue)
                                                         : QStringLiteral("打印队列 %1：系统的打印服务 %2 秒内没有回应")
                                                               .arg(queue)
                                                               .arg(wait.limit().count() / 1000);
    };
    if (asking.stopped()) return stoppedText();
    const Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                       int(wait.left().count()), nullptr));
    if (!http.get()) return asking.stopped() ? stoppedText() : missing;
    // Every wait of this connection in slices: the callback gives up once the
    // limit has passed or the cashier has.
    httpSetTimeout(http.get(), ReceiptWait::kSliceMs / 1000.0, keepWaiting, &asking);

    const QByteArray name = queue.toUtf8();
    ipp_status_t status = IPP_STATUS_OK;
    const int job = createJob(http.get(), name.constData(), &status);
    if (asking.stop != ReceiptWait::Stop::No) return stoppedText();
    if (job == 0) {
        if (status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return missing;
        return QStringLiteral("打印队列 %1 不收这份小票（%2）").arg(queue, cupsSays());
    }
    // Raw: the printer's own bytes, no filter in between.
    if (asking.stopped() ||
        cupsStartDocument(http.get(), name.constData(), job, "receipt", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(http.get(), bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE ||
        cupsFinishDocument(http.get(), name.constData()) != IPP_STATUS_OK) {
        // A service that let the wait run out gets no further request, not
        // even the cancel: the job is left to it without its document.
        if (asking.stop != ReceiptWait::Stop::No) return stoppedText();
        const QString why = cupsSays();
        cupsCancelJob2(http.get(), name.constData(), job, 0);
        return QStringLiteral("打印队列 %1 没有收下这份小票（%2）").arg(queue, why);
    }
    return QString();
}

}  // namespace platform
