#pragma once

#include <QString>
#include <QStringList>

// Where the program's own files (Languages, Help, db) are found. Beside the
// program comes first, so that a build folder runs with its own files; an
// installed program keeps them in the usual share folder, ../share/quillory
// from its bin folder.
namespace DataFolder {

// The places looked at, in order, for relative path `name`.
QStringList candidates(const QString& name);

// The first candidate that exists; the first candidate (beside the program)
// when none does, so that messages name the folder a user would expect.
QString find(const QString& name);

} // namespace DataFolder
