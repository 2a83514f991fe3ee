#pragma once
// What the browser and folder-dialog tests share: a demo database logged in
// as the login leaves the data module, committed reads on an attachment of
// their own, and answers to modal dialogs that would otherwise block.
#include "uConfirm.h"
#include "uDbTestKit.h"
#include "uFbQuery.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "udmData.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace foldertest {

constexpr int demoProject = 1;

inline void startSuite() {
    dbtestkit::prepare();
    MessagesManager = new TMessagesManager;
    MessagesManager->LoadLanguage(languageFilePath("English"));
    FConfirm = new TFConfirm;
    TMessageBox::setRecording(true);
}

inline void endSuite() {
    delete FConfirm;
    FConfirm = nullptr;
    delete MessagesManager;
    MessagesManager = nullptr;
}

// A fresh demo database, logged in to the demo project as the given account.
inline QString login(const QString& user = "admin", int level = slAdministrator) {
    const QString path = dbtestkit::newDatabase(true);
    dmData = new TdmData;
    dmData->OpenConnection(QString(), path, "SYSDBA", QString());
    dmData->LoadActiveProjects();
    dmData->LoadUsers(demoProject);
    dmData->LoadAllProjects(demoProject);
    dmData->LoadLookupLists(false);
    dmData->UserName = user;
    dmData->SecurityLevel = level;
    dmData->UpdateQueriesList();
    TMessageBox::takeShown();
    return path;
}

inline void logout() {
    dmData->CloseConnection();
    delete dmData;
    dmData = nullptr;
}

// Committed rows only, as another workstation would see them.
inline QList<QVariantList> rows(const QString& path, const QString& sql) {
    TFbConnection connection;
    connection.open(QString(), path, "SYSDBA", QString());
    TFbTransaction transaction(&connection);
    TFbQuery query(&connection, &transaction);
    query.setSQL(sql);
    query.open();
    QList<QVariantList> result;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.fieldCount(); ++i)
            row << query.value(i);
        result << row;
    }
    query.close();
    transaction.commit();
    connection.close();
    return result;
}

inline int scalar(const QString& path, const QString& sql) {
    const auto got = rows(path, sql);
    return got.isEmpty() || got.first().first().isNull() ? -1 : got.first().first().toInt();
}

inline int folderId(const QString& path, const QString& name) {
    return scalar(path,
                  QString("SELECT ID_FOLDER FROM FOLDERS WHERE ID_PROJECT = %1 AND NAME = '%2'")
                      .arg(demoProject)
                      .arg(name));
}

// Runs act on the next modal dialog as soon as it is shown, for as long as the
// returned answer lives; seen tells whether a dialog was shown.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> act) : act_(std::move(act)) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                poll_.stop();
                seen = true;
                act_(modal);
            }
        });
        poll_.start();
    }
    bool seen = false;

private:
    std::function<void(QWidget*)> act_;
    QTimer poll_;
};

// Answers the confirmation dialog with the button of that answer ("Yes",
// "No"), or with Enter ("Enter"), which gives the question's default.
inline std::unique_ptr<ModalAnswer> answerConfirm(const QString& answer) {
    return std::make_unique<ModalAnswer>([answer](QWidget* modal) {
        if (modal != FConfirm)
            modal->close();
        else if (answer == QLatin1String("Enter"))
            QTest::keyClick(FConfirm->focusWidget(), Qt::Key_Return);
        else
            FConfirm->findChild<QPushButton*>("but" + answer)->click();
    });
}

} // namespace foldertest
