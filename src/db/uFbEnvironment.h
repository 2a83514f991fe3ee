#pragma once

#include <QString>

// Points the Firebird client and embedded engine at a private, per-user root
// folder (firebird.conf with ServerMode = SuperClassic, a copy of the
// character-set library) and a per-user lock folder, so that several copies of
// the program on one machine can open the same local database at once without
// belonging to the firebird group.
//
// Call it once in main() and in every test, before the first Firebird call.
// FIREBIRD and FIREBIRD_LOCK already set in the environment are kept as they
// are. Safe to call more than once and from several processes at the same
// time. Throws QuilloryError when the folders cannot be prepared.
void prepareFirebirdEnvironment();

// The folders prepareFirebirdEnvironment chooses when the environment does not
// name them (also used by scripts/create-db.sh, which must pick the same ones):
// <cache>/quillory/firebird-root and <cache>/quillory/firebird-lock, where
// <cache> is QStandardPaths::GenericCacheLocation.
QString privateFirebirdRoot();
QString privateFirebirdLock();
