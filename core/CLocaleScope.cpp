/*
 * Switches the calling thread to one "C" locale, made once for the process, and restores the
 * thread's previous locale on destruction.
 */
#include "core/CLocaleScope.h"

locale_t CLocaleScope::cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

CLocaleScope::CLocaleScope() : previous_(uselocale(cLocale())) {}

CLocaleScope::~CLocaleScope() { uselocale(previous_); }
