#pragma once

#include "uOptionsLogic.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class SettingsStore;

// The options dialog's general page (tabSetariGenerale): the defaults of new
// incidents, the notification mail, the tray switch and the language. Where
// the desktop has no notification area, a note beside the tray switch says
// that the program minimises normally there.
// The four default lists read the data module's lookup lists (dmData) and are
// refilled by ActivateDefaults; the rest is loaded once, at creation.
class TGeneralPage : public QWidget {
    Q_OBJECT
public:
    explicit TGeneralPage(QWidget* parent = nullptr);

    // EmailServer, MailNotify, TrayIcon (a missing value leaves its box as
    // it is) and the language list with the stored language selected.
    void LoadSettings(const SettingsStore& store);
    // Refills the four default lists from the lookup lists and selects the
    // stored positions (missing: 1, 3, 0, 0; outside the list: no selection).
    void ActivateDefaults();
    // DefaultState, DefaultSeverity, DefaultCategory, DefaultPriority,
    // MailNotify, EmailServer, TrayIcon, Language, in this order. A default
    // list without selection gives -1; a list with no entries at all (no
    // lookup list loaded, as before the login) keeps the value in store.
    void AppendSettings(QList<SettingValue>& values, const SettingsStore& store) const;
    void LoadMessages();
    // Shows the note while the desktop has no notification area.
    void UpdateTrayNote();

    QGroupBox* DefaultOptionsGroupBox;
    QLabel* lbDefaultStatus;
    QComboBox* defaultState;
    QLabel* lbDefaultPriority;
    QComboBox* defaultPriority;
    QLabel* lbDefaultSeverity;
    QComboBox* defaultSeverity;
    QLabel* lbDefaultCategory;
    QComboBox* defaultCategory;
    QGroupBox* EmailGroupBox;
    QCheckBox* checkSendMail;
    QLabel* lbMailServer;
    QLineEdit* editMailServer;
    QGroupBox* InterfaceGroupBox;
    QCheckBox* checkTrayIcon;
    QLabel* lbTrayUnavailable;
    QGroupBox* LanguagesGroupBox;
    QLabel* lbSelectLanguages;
    QComboBox* comboLanguages;

protected:
    void showEvent(QShowEvent* event) override;
};
