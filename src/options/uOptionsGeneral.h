#pragma once

#include "uNotificationMail.h"
#include "uOptionsLogic.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class SettingsStore;

// The options dialog's general page (tabSetariGenerale): the defaults of new
// incidents, the notification mail (its server, port, security, login and a
// certificate to trust, with a test mail), the tray switch and the language.
// Where
// the desktop has no notification area, a note beside the tray switch says
// that the program minimises normally there.
// The four default lists read the data module's lookup lists (dmData) and are
// refilled by ActivateDefaults; the rest is loaded once, at creation.
class TGeneralPage : public QWidget {
    Q_OBJECT
public:
    explicit TGeneralPage(QWidget* parent = nullptr);

    // EmailServer, MailNotify, the mail server's settings (missing: port 25,
    // no security, no login), TrayIcon (a missing value leaves its box as it
    // is) and the language list with the stored language selected.
    void LoadSettings(const SettingsStore& store);
    // Refills the four default lists from the lookup lists and selects the
    // stored positions (missing: 1, 3, 0, 0; outside the list: no selection).
    void ActivateDefaults();
    // DefaultState, DefaultSeverity, DefaultCategory, DefaultPriority,
    // MailNotify, EmailServer, MailPort, MailSecurity, MailUser,
    // MailPassword, MailCaFile, TrayIcon, Language, in this order. A default
    // list without selection gives -1; a list with no entries at all (no
    // lookup list loaded, as before the login) keeps the value in store.
    void AppendSettings(QList<SettingValue>& values, const SettingsStore& store) const;
    void LoadMessages();
    // Shows the note while the desktop has no notification area.
    void UpdateTrayNote();
    // The mail settings as the fields stand, saved or not.
    TMailSettings MailSettings() const;
    // Sends a test mail with the fields' settings to the user's own address
    // (asked for when the account has none) and shows the server's answer or
    // why it failed. Waits for the exchange, with a busy cursor, at most
    // NotificationMail::TestMailTimeoutMs.
    void SendTestMail();
    void BrowseMailCaFile();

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
    QLabel* lbMailPort;
    QSpinBox* editMailPort;
    QLabel* lbMailSecurity;
    QComboBox* comboMailSecurity; // positions are the MailSecurity values
    QLabel* lbMailUser;
    QLineEdit* editMailUser;
    QLabel* lbMailPassword;
    QLineEdit* editMailPassword;
    QLabel* lbMailCaFile;
    QLineEdit* editMailCaFile;
    QPushButton* butBrowseMailCaFile;
    QPushButton* butTestMail;
    QGroupBox* InterfaceGroupBox;
    QCheckBox* checkTrayIcon;
    QLabel* lbTrayUnavailable;
    QGroupBox* LanguagesGroupBox;
    QLabel* lbSelectLanguages;
    QComboBox* comboLanguages;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A port still at the usual one of the security it was chosen with
    // follows the security to its usual port.
    void securityChosen(int index);
    // The address the test mail goes to; empty when the user gave none.
    QString testMailAddress();

    int shownSecurity_ = 0;
};
