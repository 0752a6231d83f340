// The server dialect: any statement is translated or refused with the
// program's own error, never a crash or a hang, and its parameters are
// numbered within SQLite's bound.
#include "core/Errors.h"
#include "db/pg/PgDialect.h"
#include "fuzz/Property.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString statement = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const dialect::PgStatement out = dialect::toPostgres(statement);
        require(out.parameters.size() <= 32766, "parameters bounded as SQLite bounds them");
    } catch (const EJxcError&) {}
    return 0;
}
