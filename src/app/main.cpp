#include "QuilloryApplication.h"
#include "uConfirm.h"
#include "uMain.h"
#include "uMessagesManager.h"
#include "uSettingsStore.h"
#include "uSingleInstance.h"
#include "uSplash.h"

#include <QEventLoop>
#include <QTimer>

namespace {
constexpr int CopiesLimit = 5;
constexpr int SplashMilliseconds = 1500;

void waitWithSplash(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

int main(int argc, char** argv) {
    QuilloryApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/quillory.png")));

    auto* splash = new TFSplash;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    QString language;
    {
        SettingsStore store(SettingsStore::OpenMode::Create);
        language = readStringOr(store, QStringLiteral("Language"),
                                QString::fromLatin1(SettingsDefaults::Language));
    }
    MessagesManager = new TMessagesManager;
    MessagesManager->LoadLanguage(languageFilePath(language));

    MainForm = new TMainForm;
    TSingleInstanceGuard guard(CopiesLimit);
    if (!guard.Register(QCoreApplication::arguments())) {
        delete MainForm;
        delete splash;
        delete MessagesManager;
        return 0;
    }
    QObject::connect(&guard, &TSingleInstanceGuard::activationRequested, MainForm,
                     &TMainForm::BringToFront);
    FConfirm = new TFConfirm(MainForm);

    waitWithSplash(SplashMilliseconds);
    delete splash;

    MainForm->show();
    const int code = app.exec();
    delete FConfirm;
    delete MainForm;
    delete MessagesManager;
    return code == 0 ? 0 : code;
}
