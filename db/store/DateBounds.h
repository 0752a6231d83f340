#pragma once
// Two values every store takes, in a comparison with a date-time column,
// as lying before and after every date-time it can hold: a server's own
// ends of its date-time type, and texts that a file's "yyyy-MM-dd hh:mm:ss"
// sort after and before. A range over stored dates binds them for an end
// it leaves open, and the statement stays the same.
#include <QString>

namespace datebounds {

inline QString beforeEveryDate() { return QStringLiteral("-infinity"); }
inline QString afterEveryDate() { return QStringLiteral("infinity"); }

}  // namespace datebounds
