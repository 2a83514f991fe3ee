#include "uOptionsGeneral.h"

#include "uMessagesManager.h"
#include "uNamed.h"
#include "uSettingsStore.h"
#include "udmData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {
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
    auto* mail = new QFormLayout(EmailGroupBox);
    mail->addRow(checkSendMail);
    mail->addRow(lbMailServer, editMailServer);

    InterfaceGroupBox = named(new QGroupBox(this), "InterfaceGroupBox");
    checkTrayIcon = named(new QCheckBox(InterfaceGroupBox), "checkTrayIcon");
    lbTrayUnavailable = named(new QLabel(InterfaceGroupBox), "lbTrayUnavailable");
    lbTrayUnavailable->setWordWrap(true);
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
    layout->addStretch();
}

void TGeneralPage::LoadSettings(const SettingsStore& store) {
    editMailServer->setText(store.ReadString(QStringLiteral("EmailServer")));
    if (const auto mailNotify = store.ReadBool(QStringLiteral("MailNotify")))
        checkSendMail->setChecked(*mailNotify);
    if (const auto trayIcon = store.ReadBool(QStringLiteral("TrayIcon")))
        checkTrayIcon->setChecked(*trayIcon);

    const QStringList names = LanguageNames(languagesFolder());
    comboLanguages->clear();
    comboLanguages->addItems(names);
    comboLanguages->setCurrentIndex(
        LanguageIndex(names, readStringOr(store, QStringLiteral("Language"),
                                          QLatin1String(SettingsDefaults::Language))));
}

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
        values.append({DefaultSettingName(list.kind), position});
    }
    values.append({QStringLiteral("MailNotify"), checkSendMail->isChecked()});
    values.append({QStringLiteral("EmailServer"), editMailServer->text()});
    values.append({QStringLiteral("TrayIcon"), checkTrayIcon->isChecked()});
    values.append({QStringLiteral("Language"), comboLanguages->currentText()});
}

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
    InterfaceGroupBox->setTitle(texts.Interface);
    checkTrayIcon->setText(texts.LabelTrayIcon);
    lbTrayUnavailable->setText(texts.TrayUnavailable);
    UpdateTrayNote();
    LanguagesGroupBox->setTitle(texts.Languages);
    lbSelectLanguages->setText(texts.LabelLanguage);
}

void TGeneralPage::UpdateTrayNote() {
    // The switch stays: it is stored, and other desktops have a tray.
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    lbTrayUnavailable->setVisible(!available);
    checkTrayIcon->setAccessibleDescription(available ? QString() : lbTrayUnavailable->text());
}

void TGeneralPage::showEvent(QShowEvent* event) {
    UpdateTrayNote(); // the desktop's panel may have come or gone meanwhile
    QWidget::showEvent(event);
}
