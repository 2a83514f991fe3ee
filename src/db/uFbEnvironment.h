#pragma once

#include <QString>

// Points the Firebird client and embedded engine at a private, per-user root
// folder (firebird.conf with ServerMode = SuperClassic, a copy of the
// character-set library) and a per-user lock folder, so that several copies of
// the program on one machine can open the same local database at once without
// belonging to the firebird group.
//
// The lock folder holds the engine's lock tables, one per database file: every
// process that opens a file must use the same one, or each keeps a lock table
// of its own and they damage the file together. The folder therefore carries
// a random token of its own (quillory-lock-area), which the embedded-file guard
// (uFbLockArea.h) records on each database file this process opens: a copy
// whose lock folder differs (another user's, or one made after the folder was
// deleted) is refused instead.
//
// Call it once in main() and in every test, before the first Firebird call.
// FIREBIRD and FIREBIRD_LOCK already set in the environment are kept as they
// are. Safe to call more than once and from several processes at the same
// time. Throws QuilloryError (the catalogue's text) when the folders cannot be
// prepared; local database files are then refused (embeddedEngineProblem),
// never opened with the engine's default lock folder.
void prepareFirebirdEnvironment();

// The folders prepareFirebirdEnvironment chooses when the environment does not
// name them (also used by scripts/create-db.sh, which must pick the same ones):
// <cache>/quillory/firebird-root and <cache>/quillory/firebird-lock, where
// <cache> is QStandardPaths::GenericCacheLocation.
QString privateFirebirdRoot();
QString privateFirebirdLock();

// Why local database files cannot be opened in this process (the text to show),
// or an empty text when the environment is prepared.
QString embeddedEngineProblem();
// The lock folder in use and its token (0 while not prepared).
QString lockAreaFolder();
quint64 lockAreaToken();
// The token file's name inside a lock folder.
QString lockAreaTokenFile(const QString& folder);
// The token the folder's file holds now, 0 when it has none.
quint64 readLockAreaToken(const QString& folder);
