#include "db/pg/PgTransaction.h"

#include "core/Errors.h"
#include "db/pg/PgConnection.h"

namespace pg {

Transaction::Transaction(Connection& c, const QByteArray& begin) : c_(c) { c_.execScript(begin); }

Transaction::~Transaction() {
    // Nothing to undo on a broken connection: the server has rolled back.
    if (!open_ || !c_.ok()) return;
    try {
        c_.exec("ROLLBACK");
    } catch (const EJxcError&) {
        // The server rolls back what it cannot be told to when the
        // connection ends.
    }
}

void Transaction::commit() {
    open_ = false;
    // A transaction an error ended "commits" as a rollback, without an error.
    const Result r = c_.exec("COMMIT");
    if (r.commandStatus() != "COMMIT") throw EDatabaseError(QStringLiteral("数据库服务器撤销了这一步，修改没有保存"));
}

}  // namespace pg
