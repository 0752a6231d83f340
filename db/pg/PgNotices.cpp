#include "db/pg/PgNotices.h"

// Below INFO only when asked for (QT_LOGGING_RULES="jxc.server.debug=true").
Q_LOGGING_CATEGORY(lcServer, "jxc.server", QtInfoMsg)
