#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Every message box of the program goes through here: caption "Quillory",
// icon by kind. Tests switch on recording first; boxes are then logged and
// not shown, so no modal box ever blocks a test.
class TMessageBox {
public:
    enum class Kind { Error, Warning, Information };
    struct Shown {
        Kind kind;
        QString text;
    };

    static void error(QWidget* parent, const QString& text);
    static void warning(QWidget* parent, const QString& text);
    static void information(QWidget* parent, const QString& text);
    static void show(QWidget* parent, Kind kind, const QString& text);

    // Test support.
    static void setRecording(bool on);
    static QList<Shown> takeShown();
};
