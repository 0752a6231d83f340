#pragma once
// A command-line tool run as a user runs it: in a folder of the test's, with
// the test's environment; its exit code and what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct ToolRun {
    int code = -1;
    QString out, err;
};

inline ToolRun runTool(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setWorkingDirectory(folder);
    p.start();
    ToolRun r;
    if (!p.waitForFinished(120'000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not finish: " << args.join(' ').toStdString();
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
