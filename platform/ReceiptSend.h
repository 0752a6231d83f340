#pragma once
// Sends a receipt's bytes to a thermal printer: a device file (/dev/usb/lp0,
// or any file a printer reads), a network printer's raw port (host:9100), or
// a print queue of the system as a raw job.
// Never blocks past its limit: a printer that is off, unplugged or stuck
// gives a reason within it, and the caller's goOn can give up sooner.
#include "sales/receipt/ReceiptSettings.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

struct addrinfo;

namespace platform {

using ReceiptMillis = std::chrono::milliseconds;

inline constexpr ReceiptMillis kReceiptSendLimit{5000};

struct ReceiptSent {
    bool sent = false;
    QString problem;  // when not sent: why, in Chinese
};

// kind must be Device, Network or Queue. goOn is asked every few tens of milliseconds with the time waited so far;
// false gives up ("已取消").
ReceiptSent sendReceiptBytes(const receipt::Settings& settings, const QByteArray& bytes,
                             ReceiptMillis limit = kReceiptSendLimit,
                             const std::function<bool(ReceiptMillis)>& goOn = {});

// How a network printer's host name is looked up: getaddrinfo, or a stand-in
// a test puts here (nullptr puts getaddrinfo back). It runs on a thread of its
// own that may outlive the send which asked; what it finds is freed with
// freeaddrinfo. Returns the one it replaces.
using ReceiptNameLookup = int (*)(const char* host, const char* service, const addrinfo* hints, addrinfo** found);
ReceiptNameLookup setReceiptNameLookup(ReceiptNameLookup lookup);

}  // namespace platform
