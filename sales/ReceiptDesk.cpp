#include "sales/ReceiptDesk.h"

#include "core/Errors.h"
#include "db/access/ADOConnection.h"
#include "db/store/Store.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/ReceiptPrinter.h"
#include "sales/XpszUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

TReceiptDesk* ReceiptDesk = nullptr;

namespace {

const QString kHowToSetUp = QStringLiteral(
    "还没有设置小票打印机，小票没有打印。\n请在“其他功能 → 小票设置”里选择打印机并保存，然后再打印小票。");

QString printAgainHint(bool reprint) {
    return reprint ? QStringLiteral("请检查打印机，然后再补打。")
                   : QStringLiteral("销售已经保存。请检查打印机，然后按 Ctrl+P（打印小票）再打印。");
}

}  // namespace

QString TReceiptDesk::pendingPath() { return QDir::current().filePath(QStringLiteral("receipt.pending")); }

// A line a line: key, code and date, tab-separated. A line that does not
// read is dropped; a line of other books (a restore since) is left out by
// the receipt itself, which takes only lines still as they were sold.
const std::vector<receiptbook::SoldLine>& TReceiptDesk::pending() {
    if (std::exchange(pendingRead_, true)) return pending_;
    QFile file(pendingPath());
    if (!file.open(QIODevice::ReadOnly)) return pending_;
    while (!file.atEnd()) {
        const QStringList f = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        if (f.size() != 3) continue;
        receiptbook::SoldLine line{f[0].toLongLong(), f[1], QDate::fromString(f[2], Qt::ISODate)};
        if (line.key > 0 && line.date.isValid()) pending_.push_back(line);
    }
    return pending_;
}

void TReceiptDesk::keepPending() const {
    if (pending_.empty()) {
        QFile::remove(pendingPath());
        return;
    }
    QSaveFile file(pendingPath());
    if (!file.open(QIODevice::WriteOnly)) return;
    for (const receiptbook::SoldLine& l : pending_)
        file.write((QString::number(l.key) + u'\t' + l.code + u'\t' + l.date.toString(Qt::ISODate) + u'\n').toUtf8());
    file.commit();
}

QString TReceiptDesk::tillName(const receipt::Settings& s) {
    return s.till.trimmed().isEmpty() ? QSysInfo::machineHostName() : s.till.trimmed();
}

receipt::Receipt TReceiptDesk::printable(const receiptbook::KeptReceipt& kept, const receipt::Settings& s) {
    receipt::Receipt r;
    r.shopName = s.shopName;
    r.shopAddress = s.shopAddress;
    r.shopPhone = s.shopPhone;
    r.footer = s.footer;
    r.number = QString::number(kept.number);
    r.time = kept.time;
    r.till = kept.till;
    for (const receiptbook::KeptLine& l : kept.lines)
        r.lines.push_back({l.name, static_cast<long double>(l.quantity.value_or(0)),
                           static_cast<long double>(l.price.value_or(0)),
                           static_cast<long double>(l.amount.value_or(0))});
    return r;
}

bool TReceiptDesk::readSettings(QWidget* owner, receipt::Settings& s) const {
    const QString path = TXpszForm::iniPath();
    if (!QFileInfo::exists(path)) {
        platform::notice(owner, kHowToSetUp);
        return false;
    }
    const receipt::SettingsRead read = receipt::readSettings(path);
    QString problem = read.problem;
    if (problem.isEmpty() && read.settings.kind == receipt::PrinterKind::None) problem = kHowToSetUp;
    if (problem.isEmpty()) problem = receipt::missingFor(read.settings);
    if (!problem.isEmpty()) {
        platform::notice(owner, "小票没有打印：" + problem);
        return false;
    }
    s = read.settings;
    return true;
}

void TReceiptDesk::sold(QWidget* owner, const receiptbook::SoldLine& line) {
    // Whether or not this till prints: an old receipt never claims the line.
    // Should the books refuse, the sale stands all the same.
    try {
        if (line.key > 0 && receiptbook::keyTaken(connection_.handle(), line.key) > 0 && receiptsChanged_)
            receiptsChanged_();
    } catch (const EJxcError&) {}
    // Without settings this till prints no receipts: nothing is kept for them.
    if (!QFileInfo::exists(TXpszForm::iniPath()) || line.key <= 0) return;
    pending();
    pending_.push_back(line);
    keepPending();
    const receipt::SettingsRead read = receipt::readSettings(TXpszForm::iniPath());
    if (read.problem.isEmpty() && read.settings.autoPrint) printPending(owner);
}

void TReceiptDesk::printPending(QWidget* owner) {
    receipt::Settings s;
    if (!readSettings(owner, s)) return;
    const std::shared_ptr<Store> store = connection_.handle();
    const QString till = tillName(s);
    if (!pending().empty()) {
        try {
            receiptbook::makeReceipt(store, till, platform::now(), pending_);
        } catch (const EJxcError& e) {
            // The sales stay waiting for the next try; no printer was reached.
            platform::notice(owner,
                             "小票没有保存，也没有打印：" + e.message() +
                                 QStringLiteral("\n销售已经保存，仍等着打印小票。请稍后按 Ctrl+P（打印小票）再试。"));
            return;
        }
        pending_.clear();
        keepPending();
        // The sales detail shows the new receipt's number from now on.
        if (receiptsChanged_) receiptsChanged_();
    }
    const std::vector<qint64> unprinted = receiptbook::unprintedReceipts(*store, till);
    if (unprinted.empty()) {
        platform::notice(owner,
                         QStringLiteral("没有要打印的小票：上一张小票之后还没有销售。\n"
                                        "要再打印一张已打印过的小票，请在销售明细里选中它的一行，用“补打小票”。"));
        return;
    }
    for (const qint64 number : unprinted)
        if (!print(owner, s, number, false)) return;
}

void TReceiptDesk::reprint(QWidget* owner, const receiptbook::SoldLine& line) {
    const std::shared_ptr<Store> store = connection_.handle();
    const qint64 number = receiptbook::receiptOf(*store, line);
    if (number == 0) {
        platform::notice(owner, QStringLiteral("这一行销售不在任何一张小票上，没有可以补打的小票。"));
        return;
    }
    receipt::Settings s;
    if (!readSettings(owner, s)) return;
    print(owner, s, number, true);
}

bool TReceiptDesk::print(QWidget* owner, const receipt::Settings& s, qint64 number, bool reprint) {
    const std::shared_ptr<Store> store = connection_.handle();
    const std::optional<receiptbook::KeptReceipt> kept = receiptbook::readReceipt(*store, number);
    if (!kept) {
        platform::notice(owner, "小票 " + QString::number(number) + " 已不在账上，没有打印。");
        return false;
    }
    receipt::Receipt r = printable(*kept, s);
    // A receipt that never printed is no reprint, whichever road prints it.
    r.reprint = reprint && kept->printed > 0;
    const QString why = platform::printReceipt(owner, s, r);
    if (!why.isEmpty()) {
        platform::notice(owner, "小票 " + r.number + " 没有打印：" + why + "\n" + printAgainHint(reprint));
        return false;
    }
    try {
        receiptbook::markPrinted(store, number);
    } catch (const EJxcError&) {
        // Printed all the same; the next 打印小票 may print it again, which
        // costs paper, never a sale.
    }
    return true;
}
