#include "QuilloryApplication.h"
#include "StoHtmlHelp.h"
#include "uAbout.h"
#include "uBrowse.h"
#include "uConfirm.h"
#include "uErrors.h"
#include "uFbEnvironment.h"
#include "uFbEvents.h"
#include "uFirstStart.h"
#include "uIncidentDetails.h"
#include "uIncidentsList.h"
#include "uIncidentsState.h"
#include "uLogin.h"
#include "uMain.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNewQuery.h"
#include "uOptions.h"
#include "uSavedQueries.h"
#include "uSettingsStore.h"
#include "uSingleInstance.h"
#include "uSplash.h"
#include "uTeamEvents.h"
#include "uTerminationSignal.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int CopiesLimit = 5;
constexpr int SplashMilliseconds = 1500;
// How long the end of the program waits for the event listener to cancel its
// events and detach (longer only when its server stopped answering).
constexpr int ListenerStopMilliseconds = 3000;

void waitWithSplash(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString storedLanguage() {
    const SettingsStore store(SettingsStore::OpenMode::Create);
    return readStringOr(store, QStringLiteral("Language"),
                        QString::fromLatin1(SettingsDefaults::Language));
}

// Every window reaches the others through these (uWindowHooks.h), filled
// here once the main window and the options dialog exist and before the
// login, whose creation already connects.
void wireWindows() {
    TWindowHooks& h = WindowHooks;
    h.childArea = MainForm->mdiArea();
    h.openIncidentEditor = OpenIncidentEditorWindow;
    h.openIncidentsList = OpenIncidentsListWindow;
    h.closeModifiedEditors = CloseModifiedIncidentEditors;
    h.queriesChanged = [] { MainForm->ReLoadQueries(); };
    h.mainWindow = MainForm;
    h.showStatus = [](const QString& text) { MainForm->ShowStatus(text); };

    h.connectionFields = [] {
        return TConnectionFields{FOptions->ServerText(), FOptions->DatabaseText(),
                                 FOptions->AliasText(), FOptions->UserText(),
                                 FOptions->PasswordText()};
    };
    h.showConnectionSettings = [] {
        FOptions->SetConnectionOnlyMode();
        return FOptions->exec() == QDialog::Accepted;
    };
    h.preparePagesForLevel = [](int level) { FOptions->SetPagesForLevel(level); };
    h.reloadAdminLists = [] { FOptions->ReloadAdminLists(); };
    h.trayIconChecked = [] { return FOptions->isTrayIconChecked(); };
    h.activateOptions = [] { FOptions->ActivateDefaults(); };
    h.showOptions = [] { FOptions->exec(); };

    h.browseIncidents = [] { OpenBrowseWindow(); };
    h.newQuery = [] { ShowNewQueryDialog(MainForm); };
    h.goToIncident = [] { GoToIncident(MainForm); };
    h.savedQueries = [] { ShowSavedQueriesDialog(MainForm); };
    h.showReport = [] { ShowIncidentsReport(MainForm); };
    h.aboutBox = [] { ShowAboutBox(MainForm); };
    h.helpContents = [] { StoHtmlHelpViewer->ShowTableOfContents(); };

    h.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    h.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

// A termination signal ends the program the way its own commands do: the main
// window closes (storing its geometry and closing the connection), and every
// dialog still waiting for an answer gives up. Nobody is there to answer
// questions about unsaved edits: they are discarded.
void endOnTerminationSignal() {
    onTerminationSignal([] {
        if (MainForm && MainForm->isVisible())
            MainForm->CloseDiscardingEdits();
        QCoreApplication::exit(0);
    });
}

void destroyLongLivedObjects() {
    WindowHooks = {};
    // Help windows close with the program.
    delete StoHtmlHelpViewer;
    StoHtmlHelpViewer = nullptr;
    delete FConfirm;
    FConfirm = nullptr;
    delete FLogin;
    FLogin = nullptr;
    delete FOptions;
    FOptions = nullptr;
    delete MainForm;
    MainForm = nullptr;
    delete dmData;
    dmData = nullptr;
    if (teamEvents) {
        teamEvents->stopListening(ListenerStopMilliseconds);
        delete teamEvents;
        teamEvents = nullptr;
    }
    // Its thread must be out of the client library before the library goes.
    TFbEvents::waitForStopped(ListenerStopMilliseconds);
}
} // namespace

int main(int argc, char** argv) {
    blockTerminationSignals();
    QuilloryApplication app(argc, argv);

    endOnTerminationSignal();

    auto* splash = new TFSplash;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    StoHtmlHelpViewer = new TStoHtmlHelpViewer;
    MessagesManager = new TMessagesManager;
    MessagesManager->LoadLanguage(languageFilePath(storedLanguage()));

    try {
        prepareFirebirdEnvironment();
    } catch (const std::exception& error) {
        // Without its private folders the engine may still reach a server;
        // the login's connection settings show what fails. No parent: the
        // splash, the only window so far, steps aside for the message.
        TMessageBox::error(nullptr, errorText(error));
    }

    // Before the windows, which connect to it when they are made.
    teamEvents = new TTeamEvents;
    dmData = new TdmData;
    MainForm = new TMainForm;
    TSingleInstanceGuard guard(CopiesLimit);
    if (!guard.Register(QCoreApplication::arguments())) {
        destroyLongLivedObjects();
        delete splash;
        delete MessagesManager;
        return 0;
    }
    QObject::connect(&guard, &TSingleInstanceGuard::activationRequested, MainForm,
                     &TMainForm::BringToFront);
    // Settings that name no database yet: a greeting comes before the
    // connection settings, which read the settings it may write. Its Cancel
    // ends the program as theirs does.
    if (TFFirstStart::IsDue()) {
        splash->hide();
        if (TFFirstStart(MainForm).exec() != QDialog::Accepted) {
            destroyLongLivedObjects();
            delete splash;
            delete MessagesManager;
            return 0;
        }
    }
    FOptions = new TFOptions(MainForm);
    wireWindows();
    FLogin = new TFLogin(MainForm);
    FConfirm = new TFConfirm(MainForm);

    // A splash that stepped aside for a message has nothing left to show.
    if (splash->isVisible())
        waitWithSplash(SplashMilliseconds);
    delete splash;

    if (FLogin->exec() != QDialog::Accepted) {
        destroyLongLivedObjects();
        delete MessagesManager;
        return 0;
    }

    MainForm->show();
    app.exec();
    delete MessagesManager;
    MessagesManager = nullptr;
    destroyLongLivedObjects();
    return 0;
}
