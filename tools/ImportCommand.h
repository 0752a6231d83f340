#pragma once
// jxcdb import: products from a spreadsheet or CSV file into the books.
#include <QString>

#include <cstdio>

// Imports `file` into the books at `place`. With refused rows nothing is
// written unless `skipBad`. Reports on `out` and `err`; returns the exit
// code (0 imported, 1 not). Throws EJxcError.
int importProducts(const QString& place, const QString& file, bool skipBad, FILE* out, FILE* err);
