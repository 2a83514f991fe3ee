/*
 * Resolves a data file's relative name against the program folder: first beside the program, then
 * under the share folder next to its parent.
 */
#include "uDataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList DataFolder::candidates(const QString& name) {
    const QDir program(QCoreApplication::applicationDirPath());
    // For a program in /opt/q/bin, Help gives /opt/q/bin/Help, then /opt/q/share/quillory/Help.
    return {QDir::cleanPath(program.filePath(name)),
            QDir::cleanPath(program.filePath(QStringLiteral("../share/quillory/") + name))};
}

QString DataFolder::find(const QString& name) {
    const QStringList places = candidates(name);
    for (const QString& place : places)
        if (QFileInfo::exists(place))
            return place;
    return places.first();
}
