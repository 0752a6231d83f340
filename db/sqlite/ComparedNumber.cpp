/*
 * Registers two deterministic SQL functions that share readNumber. NULL, integer and float values
 * pass; any other value is read as UTF-8 text and parsed with TryTextToFloat. If parsing fails,
 * readNumber sets the statement's error and the function sets no result. compared_number returns
 * the number, and number_check returns 1.
 */
#include "db/sqlite/ComparedNumber.h"

#include "core/NumberText.h"

#include <sqlite3.h>

namespace sqlitestore {

namespace {

// The number a compared value stands for. A text that is none sets the
// statement's error and gives false.
bool readNumber(sqlite3_context* ctx, sqlite3_value* v, double& number) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            // NULL leaves `number` as the caller set it; both callers start it at 0.
            return true;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            number = sqlite3_value_double(v);
            return true;
        default:
            break;
    }
    // Blobs also land here and are read as their bytes taken as UTF-8 text.
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    long double value = 0;
    if (TryTextToFloat(text, value)) {
        number = double(value);
        return true;
    }
    const QByteArray message = ("标准表达式中数据类型不匹配：“" + text + "”不是数字").toUtf8();
    sqlite3_result_error(ctx, message.constData(), int(message.size()));
    return false;
}

void comparedNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double number = 0;
    if (!readNumber(ctx, argv[0], number)) return;
    const int type = sqlite3_value_type(argv[0]);
    // NULL and integers are returned as given rather than through the double, so large integers
    // stay exact.
    if (type == SQLITE_NULL || type == SQLITE_INTEGER) sqlite3_result_value(ctx, argv[0]);
    else sqlite3_result_double(ctx, number);
}

void numberCheck(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double number = 0;
    if (readNumber(ctx, argv[0], number)) sqlite3_result_int(ctx, 1);
}

}  // namespace

void registerComparedNumber(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "compared_number", 1, flags, nullptr, comparedNumber, nullptr, nullptr);
    sqlite3_create_function(db, "number_check", 1, flags, nullptr, numberCheck, nullptr, nullptr);
}

}  // namespace sqlitestore
