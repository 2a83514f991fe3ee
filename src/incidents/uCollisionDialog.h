#pragma once

#include "uSaveCollision.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// Asked when the editor's save meets another copy's save of the incident:
// says who saved it and when, lists the fields that changed since the editor
// loaded it (the stored value and the editor's), and lets the user choose.
// Nothing is written by the dialog itself. Keep editing is the default, and
// what Escape and the close box give. Made by its caller for one showing;
// UI thread only.
class TFCollision : public QDialog {
    Q_OBJECT
public:
    enum class Choice { KeepEditing, ReloadTheirs, SaveMineAnyway };

    TFCollision(const QString& savedBy, const QString& savedAt,
                const QList<TIncidentFieldChange>& changes, QWidget* parent = nullptr);

    Choice choice() const { return choice_; }

    QLabel* lbWho;
    QLabel* lbChanges;
    QTreeWidget* listChanges;
    QPushButton* butKeepEditing;
    QPushButton* butReloadTheirs;
    QPushButton* butSaveMineAnyway;

private:
    void choose(Choice choice);

    Choice choice_ = Choice::KeepEditing;
};
