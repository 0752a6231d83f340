#pragma once
// The C library formats and reads numbers in the process's LC_NUMERIC, which
// a desktop session in many regions sets to a decimal comma. Texts and files
// of the program always use ".": the C library calls that make them run
// with the "C" locale on their thread for as long as one of these lives.
#include <locale.h>

class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

    // The "C" locale itself, for the *_l functions.
    static locale_t cLocale();

private:
    locale_t previous_;
};
