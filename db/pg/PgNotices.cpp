#include "db/pg/PgNotices.h"

#include <QByteArray>

#include <cstring>
#include <libpq-fe.h>

// Below INFO only when asked for (QT_LOGGING_RULES="jxc.server.debug=true").
Q_LOGGING_CATEGORY(lcServer, "jxc.server", QtInfoMsg)

namespace pg {

namespace {

void logNotice(void* ended, const PGresult* notice) {
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    const QByteArray text = QByteArray(PQresultErrorMessage(notice)).trimmed();
    const auto is = [severity](const char* s) { return severity && std::strcmp(severity, s) == 0; };
    if (ended && (is("FATAL") || is("PANIC"))) *static_cast<bool*>(ended) = true;
    if (is("DEBUG") || is("LOG")) qCDebug(lcServer, "%s", text.constData());
    else if (is("NOTICE") || is("INFO")) qCInfo(lcServer, "%s", text.constData());
    else qCWarning(lcServer, "%s", text.constData());  // WARNING, and a session's FATAL end
}

}  // namespace

void logNotices(pg_conn* conn, bool* ended) { PQsetNoticeReceiver(conn, logNotice, ended); }

}  // namespace pg
