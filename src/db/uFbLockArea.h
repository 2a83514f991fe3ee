#pragma once

#include <QString>
#include <memory>

// Keeps a local database file to processes that share one lock area.
//
// The embedded engine coordinates the processes that open a file through lock
// tables in the lock folder (FIREBIRD_LOCK). Two processes with different lock
// folders, say two users' copies or a copy started after the folder was
// deleted, would each keep a lock table of their own for the same file and
// damage it. So every process marks each local file it opens with its lock
// area's token (an open-file-description read lock on one byte far past the
// end of the file, at an offset taken from the token) and first checks that
// no mark of another token is there; the check and the mark are made under a
// write lock on another such byte, so that processes starting together are
// told apart too. The marks go with the process (closing, exiting or being
// killed). Neither the engine's own file lock (flock) nor the file's content
// is touched.
//
// guardEmbeddedFile returns a handle that keeps the mark while it lives (one
// per process and file, shared), nullptr when the file cannot be opened at all
// (the engine then reports why), and throws EFbError with the catalogue's
// text when the file is in use with another lock area, when this process's
// lock folder was deleted or replaced, or when the embedded engine's folders
// could not be prepared. UI thread only.
std::shared_ptr<void> guardEmbeddedFile(const QString& path);
