// The main window's saved-queries drop-down hears of queries that other
// copies of the program save, on a real demo database.
#include "uLiveRefresh.h"
#include "uMain.h"
#include "uTeamEvents.h"
#include "uUiTestKit.h"
#include "udmData.h"

#include <QDialog>
#include <QMenu>
#include <QScopeGuard>
#include <QtTest>

using namespace uitestkit;

class TestLiveQueriesMenu : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_.startTest(); }
    void cleanup() { kit_.endTest(); }
    void queryOfAnotherCopyShowsOnceTheDialogCloses();

private:
    Fixture kit_;
};

namespace {
QStringList entries(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}
} // namespace

// Saved by another attachment for this user: the entry appears without the
// user doing anything, but not while a dialog is open (the saved-queries
// dialog numbers the queries as it loaded them).
void TestLiveQueriesMenu::queryOfAnotherCopyShowsOnceTheDialogCloses() {
    const QString path = kit_.logInToNewDemo();
    TTeamEvents events;
    events.setProject(demoProject);
    teamEvents = &events;
    const auto noHub = qScopeGuard([] { teamEvents = nullptr; });
    TMainForm form;
    auto* popup = form.findChild<QMenu*>("popupQueries");
    QVERIFY(popup);
    form.ReLoadQueries();
    const QStringList before = entries(popup);
    QVERIFY(!before.contains("Filed elsewhere"));

    QDialog dialog(&form);
    bool waited = false;
    ModalAnswer answer([&](QWidget* modal) {
        {
            TdmData other;
            other.OpenConnection(QString(), path, "SYSDBA", QString());
            TFbQuery save(&other.dbServer, &other.transDefault);
            save.setSQL(QString("EXECUTE PROCEDURE ADD_EDIT_QUERY(0, 'Filed elsewhere', "
                                "' AND ID_STATUS = 1', %1)")
                            .arg(dmData->CurrentUser()->Id));
            save.execute();
            other.CommitIfActive(other.transDefault);
        }
        events.received(TeamEventNames::Queries);
        QTest::qWait(TTeamEvents::CoalesceMilliseconds + 150);
        waited = entries(popup) == before && form.queriesRefresh()->pending();
        modal->close();
    });
    dialog.exec();
    QVERIFY(answer.seen);
    QVERIFY(waited);
    QTRY_VERIFY(entries(popup).contains("Filed elsewhere"));
    QCOMPARE(dmData->QueriesList.size(), before.size() + 1);
}

QTEST_MAIN(TestLiveQueriesMenu)
#include "test_live_queries_menu.moc"
