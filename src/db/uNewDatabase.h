#pragma once

#include <QString>

// New Quillory databases on this computer, made by the program itself
// through the Firebird API from the scripts it carries (uSchemaScript.h):
// what the first start offers.
namespace NewDatabase {

// Where the demo database lives: Varnetic/Quillory/demo.fdb in the user's
// data folder (XDG_DATA_HOME, else ~/.local/share), where run.sh puts it.
QString demoPath();

enum class PathProblem {
    None,
    NoPath,       // empty
    FileExists,   // never replaced
    FolderMissing // the folder does not exist or is not a folder
};
// What stands against creating a database at path, checked before anything
// is written. A folder the user may not write passes here: the engine's own
// refusal says so.
PathProblem checkPath(const QString& path);

// Creates the database file at path with every object of create.sql, then
// its first project (named projectName) with its administrator account
// "admin", whose password becomes adminPassword, as the program's own
// procedures make them. Throws EFbError with the database's words (or
// QuilloryError for a path that checkPath refuses); a file that this call
// created is removed again, and nothing else is touched.
void create(const QString& path, const QString& projectName, const QString& adminPassword);

// Creates the demo database at path (create.sql and demo.sql; its folder is
// made when missing). Errors as create().
void createDemo(const QString& path);

} // namespace NewDatabase
