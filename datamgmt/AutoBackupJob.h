#pragma once
// When the program has its store backed up by itself: at start when the
// newest automatic backup is more than a day old, and at its end when the
// run wrote to the store. The copy is made by a job of its own (jxcdb
// backup), so neither the start nor the end waits for it; a failed job is
// told to the user the next time the main window shows.
#include <QDateTime>
#include <QString>

class QWidget;

namespace autobackup {

// Notes how much has been written so far and starts a job when one is due.
void atStart(const QDateTime& now = QDateTime::currentDateTime());
// Starts a job when the run wrote to the store since atStart.
void atEnd();
// Shows, once, why the last job failed, if it did.
void reportFailure(QWidget* owner);

// The store tool that makes the copies: $JXCDB, else the one beside the
// program, else the one of the installation the program belongs to, else
// the one on the PATH.
QString jobProgram();

}  // namespace autobackup
