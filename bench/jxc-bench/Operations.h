#pragma once
// The operations measured once the program has started, each one what a
// user's command really does. `prepare` runs before every run, untimed;
// `work` is timed; `floor`, where there is one, is the bare read of the
// rows the operation must read, timed in the same run.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace platform {
class ScriptedInteraction;
}

namespace bench {

struct Operation {
    QString name;
    std::function<void()> prepare;
    std::function<void()> work;
    std::function<double()> floor;  // empty: no floor
};

// `store` is the program's data.mdb; `user` answers the modal windows. On a
// server store (data.mdb a link file) the operations that copy the file are
// left out.
std::vector<Operation> operations(const QString& store, platform::ScriptedInteraction& user, bool onServer);

// The operations that only make sense for a store file: the automatic backup
// and its job, which copy the file.
QStringList fileOnlyOperations();

// The sale window answered as the operation "sale" answers it: a price, and 销售.
void answerSaleWindow(platform::ScriptedInteraction& user);

// The sales detail window's export of every sales line, 数据导出, answered
// with `xlsxPath`. Returns false while the program has no export.
bool exportAllSalesLines(platform::ScriptedInteraction& user, const QString& xlsxPath);

}  // namespace bench
