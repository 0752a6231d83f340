#pragma once
// A receipt's bytes as a raw job on a print queue of the system (CUPS), for
// a thermal printer set up there: the queue passes them on untouched.
#include <QByteArray>
#include <QString>

namespace platform {

class ReceiptWait;

// Empty when the job was handed to the queue, else why not, in Chinese.
// Talking to the print service keeps to the wait's limit and its goOn.
QString sendToPrintQueue(const QString& queue, const QByteArray& bytes, ReceiptWait& wait);

}  // namespace platform
