#pragma once
// What the widget suites share: the program's global objects, installed for
// a suite and reset for each test; a data module logged in through the login
// session; committed rows, read as another workstation sees them; and one
// way to answer a modal dialog, so that no dialog ever blocks a test.
#include "uConfirm.h"
#include "uDbTestKit.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "udmData.h"

#include <QList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

namespace uitestkit {

// The demo database's first project, "Demo".
inline constexpr int demoProject = 1;

// The globals every window reaches, for one suite: the English catalogue in
// MessagesManager, message boxes recorded instead of shown (read them with
// TMessageBox::takeShown), the confirmation dialog in FConfirm, the window
// hooks (WindowHooks, filled by each test as it needs), settings in
// a folder of the fixture's own, and the data module in dmData once logged
// in. Make it a member of the test object; call startTest from init() and
// endTest from cleanup().
class Fixture {
public:
    Fixture();
    ~Fixture(); // ends the current test, then removes every global it set
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Empties the settings and the recorded message boxes, and takes the
    // English texts again (a test may have switched the language).
    void startTest();
    // Frees what installForTest installed, newest first, empties every hook
    // of WindowHooks, then logs out.
    void endTest();

    // A new data module in dmData on the embedded database at path, logged in
    // to the project by LoginSession::Open as the login dialog's OK leaves
    // it. Throws QuilloryError when the account is refused.
    void logIn(const QString& path, const QString& name = QStringLiteral("admin"),
               const QString& password = QStringLiteral("vexil"), int project = demoProject);
    // A fresh copy of the demo database, logged in as logIn does; its path.
    QString logInToNewDemo(const QString& name = QStringLiteral("admin"),
                           const QString& password = QStringLiteral("vexil"));
    // Closes the connection (committing) and frees the data module; a no-op
    // when there is none.
    void logOut();

    // A new T in global (FOptions, for instance) for the current test: endTest
    // frees it and clears global.
    template <class T> T* installForTest(T*& global) {
        global = new T;
        testCleanups_.push_back([&global] {
            delete global;
            global = nullptr;
        });
        return global;
    }

private:
    QTemporaryDir settingsFolder_;
    TMessagesManager catalogue_;
    std::unique_ptr<TFConfirm> confirm_;
    std::vector<std::function<void()>> testCleanups_;
};

// The rows of sql on an attachment of its own to the embedded database at
// path: only what is committed, as another workstation would see it.
QList<QVariantList> rows(const QString& path, const QString& sql);
// The first column of the first such row; a null QVariant when there is none.
QVariant value(const QString& path, const QString& sql);
// The same as a number; -1 when there is no row or the value is NULL.
int scalar(const QString& path, const QString& sql);
// The id of the demo project's folder of that name; -1 when there is none.
int folderId(const QString& path, const QString& name);

// Acts once on the next modal dialog shown while this answer lives: the
// dialog's own event loop finds it as soon as it is active. seen tells
// whether a dialog was shown.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> act);
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;
    bool seen = false;

private:
    std::function<void(QWidget*)> act_;
    QTimer poll_;
};

// Acts on the next modal dialog, which must be a Dialog: any other is closed
// and fails the test.
template <class Dialog> std::unique_ptr<ModalAnswer> answerModal(std::function<void(Dialog*)> act) {
    return std::make_unique<ModalAnswer>([act = std::move(act)](QWidget* modal) {
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (!dialog) {
            const QByteArray shown = modal->metaObject()->className();
            modal->close();
            QFAIL(qPrintable(
                QStringLiteral("Another dialog was shown: %1").arg(QString::fromLatin1(shown))));
        }
        act(dialog);
    });
}

// Answers the confirmation dialog with the button of that answer ("Yes",
// "No", "Cancel"), or with Enter ("Enter"), which gives the question's
// default.
std::unique_ptr<ModalAnswer> answerConfirm(const QString& answer);

} // namespace uitestkit
