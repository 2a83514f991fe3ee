/*
 * Turns a language file's bytes into a two-level table of lower-cased section and key names, and
 * answers lookups from it. The path constructor and fromBytes both go through parse, which decodes
 * the text and walks it line by line. value lower-cases its arguments in the same way, so lookups
 * ignore case.
 */
#include "uLanguageFile.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace {
QString decode(const QByteArray& bytes) {
    // One call over the whole file decides whether it is UTF-8; any invalid sequence sends the
    // whole file to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    // The byte-order mark is dropped so that the first line can still start with '[' or ';'.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString unquote(const QString& value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}
} // namespace

LanguageFile::LanguageFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        parse(file.readAll());
}

LanguageFile LanguageFile::fromBytes(const QByteArray& bytes) {
    LanguageFile file;
    file.parse(bytes);
    return file;
}

void LanguageFile::parse(const QByteArray& bytes) {
    const QString text = decode(bytes);
    QSet<QString> seenSections;
    QHash<QString, QString>* current = nullptr; // null: outside any section, or a repeat

    for (QStringView rawLine : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // Without ']' the rest of the line is the name: "[Login" and "[ Login ]" both give
            // login.
            const QString name =
                line.mid(1, close < 0 ? -1 : close - 1).trimmed().toString().toLower();
            if (seenSections.contains(name)) {
                // A repeated section leaves current null, so every key line under it is skipped
                // until the next header.
                current = nullptr;
            } else {
                seenSections.insert(name);
                current = &sections_[name];
            }
            continue;
        }
        if (!current)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toString().toLower();
        if (key.isEmpty() || current->contains(key))
            continue;
        QString value = unquote(line.mid(equals + 1).trimmed().toString());
        if (value.size() > MaxValueLength)
            value.truncate(MaxValueLength);
        current->insert(key, value);
    }
}

std::optional<QString> LanguageFile::value(const QString& section, const QString& key) const {
    const auto s = sections_.constFind(section.toLower());
    if (s == sections_.cend())
        return std::nullopt;
    const auto k = s->constFind(key.toLower());
    if (k == s->cend())
        return std::nullopt;
    return *k;
}
