/*
 * Binds the catalogue's named members to their names and defaults by expanding
 * MessageCatalogue.def once for each use. forEachEntry walks every member with its section, key
 * and default; LoadLanguage fills each member from a file; entries lists names and defaults
 * without needing an object. catalogueText and text search these by name.
 */
#include "uMessagesManager.h"

#include "uDataFolder.h"
#include "uLanguageFile.h"

#include <QCoreApplication>
#include <QDir>

TMessagesManager* MessagesManager = nullptr;

template <typename F> void TMessagesManager::forEachEntry(F&& visit) {
#define QMSG_SECTION(S)
// The # operator turns the section and key identifiers into the literal names used for file
// lookup.
#define QMSG_ENTRY(S, K, D) visit(S.K, #S, #K, D);
#define QMSG_END(S)
#include "MessageCatalogue.def"
#undef QMSG_SECTION
#undef QMSG_ENTRY
#undef QMSG_END
}

void TMessagesManager::LoadLanguage(const QString& path) {
    const LanguageFile file(path);
    forEachEntry(
        [&file](QString& entry, const char* section, const char* key, const char* defaultText) {
            const auto value = file.value(QLatin1String(section), QLatin1String(key));
            entry = value ? *value : QString::fromLatin1(defaultText);
        });
}

const std::vector<TMessagesManager::EntryInfo>& TMessagesManager::entries() {
    static const std::vector<EntryInfo> all = {
#define QMSG_SECTION(S)
#define QMSG_ENTRY(S, K, D) {#S, #K, D},
#define QMSG_END(S)
#include "MessageCatalogue.def"
#undef QMSG_SECTION
#undef QMSG_ENTRY
#undef QMSG_END
    };
    return all;
}

QString TMessagesManager::text(const QString& section, const QString& key) const {
    QString found;
    // forEachEntry hands out writable members, hence the cast; this visitor only reads them.
    const_cast<TMessagesManager*>(this)->forEachEntry(
        [&](QString& entry, const char* s, const char* k, const char*) {
            if (found.isNull() && section == QLatin1String(s) && key == QLatin1String(k))
                found = entry.isNull() ? QString(QLatin1String("")) : entry;
        });
    return found;
}

QString catalogueText(const char* section, const char* key) {
    if (MessagesManager) {
        const QString text = MessagesManager->text(QLatin1String(section), QLatin1String(key));
        // An entry loaded as empty falls back to its built-in default below.
        if (!text.isEmpty())
            return text;
    }
    for (const TMessagesManager::EntryInfo& entry : TMessagesManager::entries())
        if (qstrcmp(entry.section, section) == 0 && qstrcmp(entry.key, key) == 0)
            return QString::fromLatin1(entry.defaultText);
    return QString();
}

QString languagesFolder() {
    return DataFolder::find(QStringLiteral("Languages"));
}

QString languageFilePath(const QString& language) {
    return QDir(languagesFolder()).filePath(language + QStringLiteral(".lang"));
}
