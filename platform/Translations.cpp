#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

namespace {

// Texts the toolkit's catalogue leaves in English: the file list's types,
// which the toolkit asks for under a context newer than the catalogue.
class MissingToolkitTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        static const struct {
            const char* source;
            const char* chinese;
        } texts[] = {
            {"Folder", "文件夹"}, {"Drive", "驱动器"},      {"File", "文件"},    {"%1 File", "%1 文件"},
            {"Alias", "别名"},    {"Shortcut", "快捷方式"}, {"Unknown", "未知"},
        };
        for (const auto& t : texts)
            if (qstrcmp(sourceText, t.source) == 0) return QString::fromUtf8(t.chinese);
        return {};
    }
};

}  // namespace

QTranslator* installToolkitTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    // Without the translation package the toolkit simply stays in English.
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(translator);
        // Installed after the catalogue, so asked first; it knows only the gaps.
        app.installTranslator(new MissingToolkitTexts(translator));
        return translator;
    }
    delete translator;
    return nullptr;
}

}  // namespace platform
