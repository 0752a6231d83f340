#pragma once
// A day as the program writes it in the short date format of the locale the
// tests run under, written out by hand for each locale they run in, so that
// an expectation never comes from the code it checks.
#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

struct ShortDateTexts {
    const char* zh_CN;
    const char* en_US;  // two-digit years from 1930 to 2029
    const char* de_DE;
    const char* ru_RU;
    const char* C;  // the program's own choice where the locale names no country
};

// The locale that dates follow: LC_ALL, else LC_TIME, else LANG.
inline QString dateLocaleOfThisRun() {
    QString locale = qEnvironmentVariable("LC_ALL");
    if (locale.isEmpty()) locale = qEnvironmentVariable("LC_TIME");
    if (locale.isEmpty()) locale = qEnvironmentVariable("LANG");
    locale = locale.section(u'.', 0, 0);
    if (locale.isEmpty() || locale == QLatin1String("POSIX")) locale = QStringLiteral("C");
    return locale;
}

inline QString shortDate(const ShortDateTexts& texts) {
    const QString locale = dateLocaleOfThisRun();
    const std::pair<const char*, const char*> known[] = {
        {"zh_CN", texts.zh_CN}, {"en_US", texts.en_US}, {"de_DE", texts.de_DE}, {"ru_RU", texts.ru_RU}, {"C", texts.C},
    };
    for (const auto& [name, text] : known)
        if (locale == QLatin1String(name)) return QString::fromLatin1(text);
    ADD_FAILURE() << "no short date written down for the locale " << locale.toStdString();
    return {};
}

// The days the tests write most.
namespace days {
inline const ShortDateTexts k2014_01_01{"2014/1/1", "1/1/14", "01.01.14", "01.01.2014", "2014-01-01"};
inline const ShortDateTexts k2014_01_31{"2014/1/31", "1/31/14", "31.01.14", "31.01.2014", "2014-01-31"};
}  // namespace days
