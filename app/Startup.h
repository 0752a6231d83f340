#pragma once
#include <QStringList>
#include <optional>

// Creates the program's seven windows, hidden, in their fixed order, each
// handed the parts of the others it works through, and destroys them again
// at the end.
void CreateWindows();
// The program's start: the windows created and the main window shown. False,
// with no window made, when data.mdb is not this program's books; the user
// has been told why and how to put them back.
bool StartProgram();
void DestroyWindows();

// The one thing the program does besides its run: "--message TEXT" shows TEXT
// in a box and ends, so that its launcher can tell a user who started it from
// the desktop's menu, with no terminal to read, why it could not start. The
// exit code, or none when the arguments ask for the program's run.
std::optional<int> TellAndEnd(const QStringList& arguments);
