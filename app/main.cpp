#include "app/MainUnit.h"
#include "app/Startup.h"
#include "datamgmt/AutoBackupJob.h"
#include "platform/Platform.h"
#include "platform/Translations.h"

#include <QApplication>

int main(int argc, char** argv) {
    int code = 0;
    QString program;
    {
        QApplication app(argc, argv);
        platform::nameTheProgram();
        platform::installToolkitTranslations(app);
        if (const std::optional<int> told = TellAndEnd(QApplication::arguments())) return *told;
        if (!StartProgram()) return 1;
        autobackup::atStart();
        code = app.exec();
        DestroyWindows();
        autobackup::atEnd();
        program = QApplication::applicationFilePath();
    }
    // After a restore: everything of this run is closed; the next one opens the restored books.
    if (platform::restartWanted()) platform::startAgain(program, argv);
    return code;
}
