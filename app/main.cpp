#include "app/MainUnit.h"
#include "app/Startup.h"
#include "datamgmt/AutoBackupJob.h"
#include "platform/Platform.h"
#include "platform/Translations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::nameTheProgram();
    platform::installToolkitTranslations(app);
    StartProgram();
    autobackup::atStart();
    const int code = app.exec();
    DestroyWindows();
    autobackup::atEnd();
    return code;
}
