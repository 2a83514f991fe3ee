#pragma once

#include <QString>

class TdmData;

// Makes a new empty embedded database at path with scripts/create-db.sh
// (forced writes off: the benchmarks measure reads, not disk syncs). Throws
// QuilloryError when the script fails.
void createBenchDatabase(const QString& path);

// Fills the connected database of dm with a new project of `folders`
// folders (a tree three levels deep) and `incidents` incidents spread over
// them, each saved twice so that it has two history rows. Writes through the
// stored procedures in one transaction. Returns the project's id.
int generateBenchProject(TdmData& dm, int folders, int incidents);
