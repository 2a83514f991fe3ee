#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// Reads a language file, an INI file of sections and key=value lines, with
// the lookup rules the catalogue relies on:
//  - section and key names match without regard to letter case;
//  - blanks around keys and values are ignored, and one matching pair of
//    double or single quotes around a value is removed;
//  - the first occurrence of a section counts (a later section of the same
//    name is ignored as a whole), and within it the first occurrence of a key;
//  - a key with nothing after "=" gives an empty text;
//  - a value is cut to its first 2047 characters;
//  - the text is taken as written: UTF-8 when the whole file is valid UTF-8,
//    otherwise each byte is one Latin-1 character.
// Lines starting with ";" and lines without "=" are passed over. A file that
// cannot be read holds nothing.
class LanguageFile {
public:
    static constexpr int MaxValueLength = 2047;

    LanguageFile() = default;
    explicit LanguageFile(const QString& path);
    static LanguageFile fromBytes(const QByteArray& bytes);

    std::optional<QString> value(const QString& section, const QString& key) const;

private:
    void parse(const QByteArray& bytes);
    // lower-cased section -> lower-cased key -> value
    QHash<QString, QHash<QString, QString>> sections_;
};
