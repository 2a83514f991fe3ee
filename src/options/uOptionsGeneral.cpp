/*
 * Builds the general options page, fills it from the settings store and turns its fields back into
 * setting values. The defaultLists table pairs each default combo (as a member pointer) with its
 * LookupKind, so ActivateDefaults and AppendSettings walk the same four boxes in the same order.
 * shownSecurity_ holds the security shown before each change, so securityChosen can move a port
 * still at that security's usual port to the new one. A test mail goes through SendTestMail, which
 * checks the server, then gets an address from testMailAddress and sends with MailSettings.
 * LoadMessages names the security entries that the constructor creates empty.
 */
#include "uOptionsGeneral.h"

#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "uSettingsStore.h"
#include "udmData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {
// A member pointer rather than a widget pointer keeps the table constant; each use applies it to
// the page at hand with this->*box.
struct DefaultList {
    QComboBox* TGeneralPage::*box;
    LookupKind kind;
};

// In the order the dialog stores them.
const DefaultList defaultLists[] = {
    {&TGeneralPage::defaultState, LookupKind::Status},
    {&TGeneralPage::defaultSeverity, LookupKind::Severity},
    {&TGeneralPage::defaultCategory, LookupKind::Category},
    {&TGeneralPage::defaultPriority, LookupKind::Priority},
};
} // namespace

// Every widget is parented to its group box and named on creation. The signal connections are made
// only after the combo has its entries.
TGeneralPage::TGeneralPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabSetariGenerale"));
    DefaultOptionsGroupBox = named(new QGroupBox(this), "DefaultOptionsGroupBox");
    lbDefaultStatus = named(new QLabel(DefaultOptionsGroupBox), "lbDefaultStatus");
    defaultState = named(new QComboBox(DefaultOptionsGroupBox), "defaultState");
    lbDefaultPriority = named(new QLabel(DefaultOptionsGroupBox), "lbDefaultPriority");
    defaultPriority = named(new QComboBox(DefaultOptionsGroupBox), "defaultPriority");
    lbDefaultSeverity = named(new QLabel(DefaultOptionsGroupBox), "lbDefaultSeverity");
    defaultSeverity = named(new QComboBox(DefaultOptionsGroupBox), "defaultSeverity");
    lbDefaultCategory = named(new QLabel(DefaultOptionsGroupBox), "lbDefaultCategory");
    defaultCategory = named(new QComboBox(DefaultOptionsGroupBox), "defaultCategory");
    auto* defaults = new QFormLayout(DefaultOptionsGroupBox);
    defaults->addRow(lbDefaultStatus, defaultState);
    defaults->addRow(lbDefaultPriority, defaultPriority);
    defaults->addRow(lbDefaultSeverity, defaultSeverity);
    defaults->addRow(lbDefaultCategory, defaultCategory);

    EmailGroupBox = named(new QGroupBox(this), "EmailGroupBox");
    checkSendMail = named(new QCheckBox(EmailGroupBox), "checkSendMail");
    lbMailServer = named(new QLabel(EmailGroupBox), "lbMailServer");
    editMailServer = named(new QLineEdit(EmailGroupBox), "editMailServer");
    lbMailPort = named(new QLabel(EmailGroupBox), "lbMailPort");
    editMailPort = named(new QSpinBox(EmailGroupBox), "editMailPort");
    // The range covers every valid TCP port. The starting value is the usual port of no security,
    // which matches the combo's first entry.
    editMailPort->setRange(1, 65535);
    editMailPort->setValue(DefaultMailPort(MailSecurity::None));
    lbMailSecurity = named(new QLabel(EmailGroupBox), "lbMailSecurity");
    comboMailSecurity = named(new QComboBox(EmailGroupBox), "comboMailSecurity");
    // One entry per MailSecurity value, in its order; LoadMessages names them.
    comboMailSecurity->addItems({QString(), QString(), QString()});
    lbMailUser = named(new QLabel(EmailGroupBox), "lbMailUser");
    editMailUser = named(new QLineEdit(EmailGroupBox), "editMailUser");
    lbMailPassword = named(new QLabel(EmailGroupBox), "lbMailPassword");
    editMailPassword = named(new QLineEdit(EmailGroupBox), "editMailPassword");
    editMailPassword->setEchoMode(QLineEdit::Password);
    lbMailCaFile = named(new QLabel(EmailGroupBox), "lbMailCaFile");
    editMailCaFile = named(new QLineEdit(EmailGroupBox), "editMailCaFile");
    butBrowseMailCaFile =
        named(new QPushButton(QStringLiteral("..."), EmailGroupBox), "butBrowseMailCaFile");
    butTestMail = named(new QPushButton(EmailGroupBox), "butTestMail");
    // Enter anywhere in the dialog means OK, never one of these buttons.
    butBrowseMailCaFile->setAutoDefault(false);
    butTestMail->setAutoDefault(false);
    lbMailServer->setBuddy(editMailServer);
    lbMailPort->setBuddy(editMailPort);
    lbMailSecurity->setBuddy(comboMailSecurity);
    lbMailUser->setBuddy(editMailUser);
    lbMailPassword->setBuddy(editMailPassword);
    lbMailCaFile->setBuddy(editMailCaFile);
    auto* caFileRow = new QHBoxLayout;
    caFileRow->addWidget(editMailCaFile);
    caFileRow->addWidget(butBrowseMailCaFile);
    auto* mail = new QFormLayout(EmailGroupBox);
    mail->addRow(checkSendMail);
    mail->addRow(lbMailServer, editMailServer);
    mail->addRow(lbMailPort, editMailPort);
    mail->addRow(lbMailSecurity, comboMailSecurity);
    mail->addRow(lbMailUser, editMailUser);
    mail->addRow(lbMailPassword, editMailPassword);
    mail->addRow(lbMailCaFile, caFileRow);
    // The empty label puts the test button in the field column, under the other fields.
    mail->addRow(QString(), butTestMail);
    // This connection comes after addItems, because filling the empty combo selects entry 0 and
    // emits currentIndexChanged. That first signal is never seen, and shownSecurity_ starts at 0
    // to match the entry it selected.
    connect(comboMailSecurity, &QComboBox::currentIndexChanged, this,
            &TGeneralPage::securityChosen);
    connect(butTestMail, &QPushButton::clicked, this, &TGeneralPage::SendTestMail);
    connect(butBrowseMailCaFile, &QPushButton::clicked, this, &TGeneralPage::BrowseMailCaFile);

    InterfaceGroupBox = named(new QGroupBox(this), "InterfaceGroupBox");
    checkTrayIcon = named(new QCheckBox(InterfaceGroupBox), "checkTrayIcon");
    lbTrayUnavailable = named(new QLabel(InterfaceGroupBox), "lbTrayUnavailable");
    lbTrayUnavailable->setWordWrap(true);
    // The note stays hidden until UpdateTrayNote finds no notification area.
    lbTrayUnavailable->hide();
    auto* tray = new QVBoxLayout(InterfaceGroupBox);
    tray->addWidget(checkTrayIcon);
    tray->addWidget(lbTrayUnavailable);

    LanguagesGroupBox = named(new QGroupBox(this), "LanguagesGroupBox");
    lbSelectLanguages = named(new QLabel(LanguagesGroupBox), "lbSelectLanguages");
    comboLanguages = named(new QComboBox(LanguagesGroupBox), "comboLanguages");
    auto* languages = new QVBoxLayout(LanguagesGroupBox);
    languages->addWidget(lbSelectLanguages);
    languages->addWidget(comboLanguages);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DefaultOptionsGroupBox);
    layout->addWidget(EmailGroupBox);
    layout->addWidget(InterfaceGroupBox);
    layout->addWidget(LanguagesGroupBox);
    // The stretch keeps the group boxes at the top of the page.
    layout->addStretch();
}

void TGeneralPage::LoadSettings(const SettingsStore& store) {
    editMailServer->setText(store.ReadString(QStringLiteral("EmailServer")));
    // A missing MailNotify leaves the box as it stands.
    if (const auto mailNotify = store.ReadBool(QStringLiteral("MailNotify")))
        checkSendMail->setChecked(*mailNotify);
    {
        // Loading is no choice of the user's: the port stays as stored.
        const QSignalBlocker quiet(comboMailSecurity);
        const MailSecurity security = StoredMailSecurity(store);
        // A stored value that is not a known security selects nothing (-1). Because shownSecurity_
        // is also -1, the user's next choice leaves the port alone.
        shownSecurity_ = IsKnownMailSecurity(security) ? int(security) : -1;
        comboMailSecurity->setCurrentIndex(shownSecurity_);
    }
    // A missing MailPort shows the usual port of no security, even when a different security is
    // stored.
    editMailPort->setValue(store.ReadInteger(QStringLiteral("MailPort"))
                               .value_or(DefaultMailPort(MailSecurity::None)));
    editMailUser->setText(store.ReadString(QStringLiteral("MailUser")));
    editMailPassword->setText(store.ReadString(QStringLiteral("MailPassword")));
    editMailCaFile->setText(store.ReadString(QStringLiteral("MailCaFile")));
    if (const auto trayIcon = store.ReadBool(QStringLiteral("TrayIcon")))
        checkTrayIcon->setChecked(*trayIcon);

    const QStringList names = LanguageNames(languagesFolder());
    // Clearing first lets the list be loaded again without duplicate entries.
    comboLanguages->clear();
    comboLanguages->addItems(names);
    // LanguageIndex selects the last case-insensitive match, otherwise entry 0, or -1 when no
    // language files were found.
    comboLanguages->setCurrentIndex(
        LanguageIndex(names, readStringOr(store, QStringLiteral("Language"),
                                          QLatin1String(SettingsDefaults::Language))));
}

// This can run again each time the lookup lists change. Without dmData, every box ends up empty
// with nothing selected.
void TGeneralPage::ActivateDefaults() {
    const SettingsStore store(SettingsStore::OpenMode::NoCreate);
    for (const DefaultList& list : defaultLists) {
        QComboBox* box = this->*list.box;
        box->clear();
        if (dmData) {
            for (const TInfoCel& entry : std::as_const(dmData->LookupList(list.kind)))
                box->addItem(entry.Description);
        }
        const int position = StoredDefaultPosition(store, list.kind);
        // The stored position is used only when it lies inside the refilled list. For example, a
        // stored 5 with three entries leaves the box with no selection (-1).
        box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
    }
}

void TGeneralPage::AppendSettings(QList<SettingValue>& values, const SettingsStore& store) const {
    for (const DefaultList& list : defaultLists) {
        const QComboBox* box = this->*list.box;
        // With nothing to choose from (before any login) the box says nothing
        // about the user's choice, so the stored choice is kept.
        const int position =
            box->count() > 0 ? box->currentIndex() : StoredDefaultPosition(store, list.kind);
        // A box that has entries but no selection gives -1.
        values.append({DefaultSettingName(list.kind), position});
    }
    values.append({QStringLiteral("MailNotify"), checkSendMail->isChecked()});
    values.append({QStringLiteral("EmailServer"), editMailServer->text()});
    values.append({QStringLiteral("MailPort"), editMailPort->value()});
    // The combo's index is stored directly, because its positions are the MailSecurity values.
    values.append({QStringLiteral("MailSecurity"), comboMailSecurity->currentIndex()});
    values.append({QStringLiteral("MailUser"), editMailUser->text()});
    values.append({QStringLiteral("MailPassword"), editMailPassword->text()});
    values.append({QStringLiteral("MailCaFile"), editMailCaFile->text()});
    values.append({QStringLiteral("TrayIcon"), checkTrayIcon->isChecked()});
    // The language is stored by name, not by its position in the list.
    values.append({QStringLiteral("Language"), comboLanguages->currentText()});
}

// The three security entries are addressed by their MailSecurity values, so they rely on the
// constructor having added exactly one entry per value in that order.
void TGeneralPage::LoadMessages() {
    const auto& texts = MessagesManager->Options;
    setWindowTitle(texts.GeneralSettings);
    DefaultOptionsGroupBox->setTitle(texts.DefaultOptions);
    lbDefaultStatus->setText(texts.LabelState);
    lbDefaultPriority->setText(texts.LabelPriority);
    lbDefaultSeverity->setText(texts.LabelSeverity);
    lbDefaultCategory->setText(texts.LabelCategory);
    EmailGroupBox->setTitle(texts.Email);
    checkSendMail->setText(texts.SendMailNotify);
    lbMailServer->setText(texts.LabelEmailServer);
    lbMailPort->setText(texts.LabelMailPort);
    lbMailSecurity->setText(texts.LabelMailSecurity);
    comboMailSecurity->setItemText(int(MailSecurity::None), texts.MailSecurityNone);
    comboMailSecurity->setItemText(int(MailSecurity::StartTls), texts.MailSecurityStartTls);
    comboMailSecurity->setItemText(int(MailSecurity::SslTls), texts.MailSecuritySslTls);
    lbMailUser->setText(texts.LabelMailUser);
    lbMailPassword->setText(texts.LabelMailPassword);
    lbMailCaFile->setText(texts.LabelMailCaFile);
    editMailCaFile->setToolTip(texts.MailCaFileHint);
    editMailCaFile->setAccessibleDescription(texts.MailCaFileHint);
    butBrowseMailCaFile->setAccessibleName(texts.LabelMailCaFile);
    butTestMail->setText(texts.TestMail);
    InterfaceGroupBox->setTitle(texts.Interface);
    checkTrayIcon->setText(texts.LabelTrayIcon);
    lbTrayUnavailable->setText(texts.TrayUnavailable);
    // This runs after the note's text is set, because UpdateTrayNote copies that text into the
    // switch's accessible description.
    UpdateTrayNote();
    LanguagesGroupBox->setTitle(texts.Languages);
    lbSelectLanguages->setText(texts.LabelLanguage);
}

void TGeneralPage::UpdateTrayNote() {
    // The switch stays: it is stored, and other desktops have a tray.
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    lbTrayUnavailable->setVisible(!available);
    // When a tray is available, the description is cleared so it cannot keep an old note.
    checkTrayIcon->setAccessibleDescription(available ? QString() : lbTrayUnavailable->text());
}

void TGeneralPage::showEvent(QShowEvent* event) {
    // The note is checked again each time the page is shown.
    UpdateTrayNote(); // the desktop's panel may have come or gone meanwhile
    QWidget::showEvent(event);
}

// Reads each field as it currently stands, saved or not.
TMailSettings TGeneralPage::MailSettings() const {
    TMailSettings settings;
    settings.notify = checkSendMail->isChecked();
    settings.server = editMailServer->text();
    settings.port = editMailPort->value();
    settings.security = MailSecurity(comboMailSecurity->currentIndex());
    settings.user = editMailUser->text();
    settings.password = editMailPassword->text();
    settings.caFile = editMailCaFile->text();
    return settings;
}

// For example, the previous security was none and the port still equals its usual port; choosing
// SSL/TLS then sets the usual SSL/TLS port. A port the user typed differently is left unchanged.
// When either index is -1, only the new index is recorded.
void TGeneralPage::securityChosen(int index) {
    const int previous = shownSecurity_;
    shownSecurity_ = index;
    if (index < 0 || previous < 0)
        return;
    if (editMailPort->value() == DefaultMailPort(MailSecurity(previous)))
        editMailPort->setValue(DefaultMailPort(MailSecurity(index)));
}

// If the current user has a non-blank e-mail address, it is returned as stored. Otherwise the user
// is asked for one. Cancelling returns an empty string; an address rejected by IsValidEmail or
// IsSendableAddress shows an error and also returns an empty string. The caller therefore stops on
// an empty string without showing anything more.
QString TGeneralPage::testMailAddress() {
    const TUser* user = dmData ? dmData->CurrentUser() : nullptr;
    if (user && !user->Email.trimmed().isEmpty())
        return user->Email;
    const auto& texts = MessagesManager->Options;
    QInputDialog dialog(window());
    dialog.setObjectName(QStringLiteral("TestMailAddressDialog"));
    dialog.setWindowTitle(QStringLiteral("Quillory"));
    dialog.setLabelText(texts.TestMailAskAddress);
    dialog.setTextValue(QString());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString address = dialog.textValue().trimmed();
    if (!IsValidEmail(address) || !IsSendableAddress(address)) {
        TMessageBox::error(window(), texts.ErrorInvalidMail);
        return QString();
    }
    return address;
}

void TGeneralPage::SendTestMail() {
    const auto& texts = MessagesManager->Options;
    // A blank server is refused before the user is asked for any address.
    if (editMailServer->text().trimmed().isEmpty()) {
        TMessageBox::error(window(), texts.NoMailServer);
        editMailServer->setFocus();
        return;
    }
    const QString address = testMailAddress();
    if (address.isEmpty())
        return;
    // The send blocks this thread, so a busy cursor is shown. It is restored before any message
    // box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TMailResult result = ::SendTestMail(
        MailSettings(), {address, address, QStringLiteral("Quillory"), texts.TestMailBody});
    QApplication::restoreOverrideCursor();
    if (result.outcome == MailOutcome::Sent) {
        QString text = texts.TestMailSent.arg(address);
        // The server's answer is appended only when there is one.
        if (!result.answer.isEmpty())
            text += QStringLiteral("\n\n") + texts.TestMailAnswer.arg(result.answer);
        TMessageBox::information(window(), text);
    } else {
        // The failure text is followed by the reason on its own paragraph.
        TMessageBox::error(window(), texts.TestMailFailed.arg(address) + QStringLiteral("\n\n") +
                                         result.reason);
    }
}

// The dialog starts in the folder of the file currently named in the field. An empty field leaves
// the starting folder to the dialog. If the user cancels, the field keeps its text.
void TGeneralPage::BrowseMailCaFile() {
    const QString start = editMailCaFile->text().isEmpty()
                              ? QString()
                              : QFileInfo(editMailCaFile->text()).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(window(), lbMailCaFile->text(), start,
                                                        MessagesManager->Options.MailCaFileFilter);
    if (!chosen.isEmpty())
        editMailCaFile->setText(chosen);
}
