/*
 * A fake IPP print service for the tests, listening on an ephemeral loopback port with one server
 * thread. The constructor binds the listener and reads back its port, then starts serve() on the
 * thread. serve() accepts one HTTP connection and handles one POST after another: it parses the
 * IPP request, records the operation and resource, and answers. requests_, document_ and format_
 * are written only by that thread. The test reads them only through the accessors, which join the
 * thread first, so they return once the client closes the connection or a failed step ends the
 * loop.
 */
#pragma once
// A print service (IPP over HTTP, as CUPS speaks it) on 127.0.0.1 for the
// tests: it serves one connection, knows one queue, gives each job it is
// asked for a number and keeps the document sent to it.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class FakePrintService {
public:
    explicit FakePrintService(QString queue) : queue_(std::move(queue)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // The zeroed address leaves port 0, so the kernel picks a free port, which getsockname()
        // reads back below.
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t size = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        // The thread starts last, so port_ is already set when the test reads it.
        thread_ = std::thread([this] { serve(); });
    }
    ~FakePrintService() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    quint16 port() const { return port_; }
    // The requests, as "operation resource", once the client has closed.
    QStringList requests() {
        finish();
        return requests_;
    }
    QByteArray document() {
        finish();
        return document_;
    }
    QString documentFormat() {
        finish();
        return format_;
    }

private:
    // Joining is what makes the recorded fields safe to read, and it blocks until the served
    // connection has ended.
    void finish() {
        if (thread_.joinable()) thread_.join();
    }

    void serve() {
        http_t* http = httpAcceptConnection(listener_, 1);
        if (!http) return;
        for (;;) {
            char resource[1024];
            const http_state_t state = httpReadRequest(http, resource, sizeof resource);
            // Anything but a POST, including the client closing the connection, ends serving.
            if (state != HTTP_STATE_POST) break;
            http_status_t status;
            while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {}
            if (status != HTTP_STATUS_OK) break;
            // A client that sent "Expect: 100-continue" waits for this interim answer before
            // sending its body.
            if (httpGetExpect(http) == HTTP_STATUS_CONTINUE && httpWriteResponse(http, HTTP_STATUS_CONTINUE) != 0)
                break;
            ipp_t* request = ippNew();
            ipp_state_t read;
            // Reads the IPP attributes until the document data begins. Whatever the body holds
            // after them is read into data below.
            while ((read = ippRead(http, request)) != IPP_STATE_DATA && read != IPP_STATE_ERROR) {}
            char buf[4096];
            QByteArray data;
            for (ssize_t n; (n = httpRead2(http, buf, sizeof buf)) > 0;) data.append(buf, n);
            const ipp_op_t op = ippGetOperation(request);
            requests_ << QStringLiteral("%1 %2").arg(QString::fromUtf8(ippOpString(op)), QString::fromUtf8(resource));
            ipp_t* response = ippNewResponse(request);
            // A request to any other queue is still recorded but answered "not found".
            if (QString::fromUtf8(resource) != QStringLiteral("/printers/") + queue_) {
                ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_FOUND);
            } else if (op == IPP_OP_CREATE_JOB) {
                // Every Create-Job gets job id 7.
                ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
            } else if (op == IPP_OP_SEND_DOCUMENT) {
                // Documents of successive Send-Document requests are appended to one another.
                document_ += data;
                if (ipp_attribute_t* format = ippFindAttribute(request, "document-format", IPP_TAG_MIMETYPE))
                    format_ = QString::fromUtf8(ippGetString(format, 0, nullptr));
            }
            httpClearFields(http);
            httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
            // The length must be set before the headers go out, so the client knows where the IPP
            // response ends.
            httpSetLength(http, ippLength(response));
            const bool written = httpWriteResponse(http, HTTP_STATUS_OK) == 0;
            if (written) ippWrite(http, response);
            ippDelete(response);
            ippDelete(request);
            // Both IPP messages are freed before leaving, even when the answer could not be
            // written.
            if (!written) break;
        }
        httpClose(http);
    }

    QString queue_;
    int listener_ = -1;
    quint16 port_ = 0;
    QStringList requests_;
    QByteArray document_;
    QString format_;
    std::thread thread_;
};
