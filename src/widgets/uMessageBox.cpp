/*
 * Sends every message box through show. When recording is on, show appends the kind and text to a
 * list shared by the whole process; otherwise it opens a modal QMessageBox with the kind's icon
 * and the fixed caption. setRecording switches the mode, and takeShown hands over what was logged.
 */
#include "uMessageBox.h"

namespace {
bool recording = false;
QList<TMessageBox::Shown>& shownList() {
    static QList<TMessageBox::Shown> list;
    return list;
}
} // namespace

void TMessageBox::error(QWidget* parent, const QString& text) {
    show(parent, Kind::Error, text);
}
void TMessageBox::warning(QWidget* parent, const QString& text) {
    show(parent, Kind::Warning, text);
}
void TMessageBox::information(QWidget* parent, const QString& text) {
    show(parent, Kind::Information, text);
}

void TMessageBox::show(QWidget* parent, Kind kind, const QString& text) {
    if (recording) {
        shownList().append({kind, text});
        return;
    }
    const QMessageBox::Icon icon = kind == Kind::Error     ? QMessageBox::Critical
                                   : kind == Kind::Warning ? QMessageBox::Warning
                                                           : QMessageBox::Information;
    QMessageBox box(icon, QStringLiteral("Quillory"), text, QMessageBox::Ok, parent);
    // Texts carry database messages and what users typed; a "<" in them is
    // a character, never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TMessageBox::setRecording(bool on) {
    recording = on;
    // Clearing on both switches drops boxes logged before, so a test sees only its own.
    shownList().clear();
}

QList<TMessageBox::Shown> TMessageBox::takeShown() {
    QList<Shown> taken;
    // The swap leaves the stored list empty, so each logged box is handed out once.
    taken.swap(shownList());
    return taken;
}
