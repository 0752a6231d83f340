#pragma once
// What the store tool and the windows tell a user about a failed file
// operation, and making a rename in a folder durable.
#include <QString>

// A short reason for a failed file operation, from the system's error number.
QString fileErrorText(int error);

// Makes a rename in `folder` durable, not only the data.
void syncFolder(const QString& folder);
