#pragma once

#include <QString>
#include <exception>

// What a failed connect says to the user: the reason in the catalogue's words
// (no such file, not a database, user name or password refused, no rights on
// the file or the database, the server not answering, an unknown server name)
// followed by a blank line and the database client's own text as details.
// A refusal of the layer itself (another copy's lock folder, an embedded
// engine that could not be prepared) is already in the catalogue's words and
// comes back as it is. Anything else: the catalogue's general "Error
// connecting to databse" with the details.
QString connectionFailureText(const std::exception& error, const QString& server,
                              const QString& database);
