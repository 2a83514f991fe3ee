#pragma once

#include <QString>
#include <vector>

// The message catalogue: every text the user sees, one entry per section and
// key, each with a built-in English default. Windows read entries as named
// members (MessagesManager->Login.Caption). Every entry exists, empty, from
// construction on; LoadLanguage fills them all. UI thread only.
class TMessagesManager {
public:
#define QMSG_SECTION(S) struct S##Section {
#define QMSG_ENTRY(S, K, D) QString K;
#define QMSG_END(S)                                                                                \
    }                                                                                              \
    S;
#include "MessageCatalogue.def"
#undef QMSG_SECTION
#undef QMSG_ENTRY
#undef QMSG_END

    struct EntryInfo {
        const char* section;
        const char* key;
        const char* defaultText;
    };

    TMessagesManager() = default;

    // Takes every entry from the language file at path, or its default when
    // the file, its section or its key is missing. Never fails.
    void LoadLanguage(const QString& path);

    // The entries in catalogue order, with their defaults.
    static const std::vector<EntryInfo>& entries();
    // The current text of an entry found by name (case-sensitive), or a null
    // string when there is no such entry. For generic code and tests; windows
    // use the named members.
    QString text(const QString& section, const QString& key) const;

private:
    template <typename F> void forEachEntry(F&& visit);
};

// The one catalogue of the running program, created at start-up.
extern TMessagesManager* MessagesManager;

// An entry of the running program's catalogue; its built-in English text when
// there is no catalogue yet (tools and layers that run without one).
QString catalogueText(const char* section, const char* key);

// The language file path for a language name: <program folder>/Languages/<name>.lang
QString languageFilePath(const QString& language);
// The folder that holds the language files.
QString languagesFolder();
