#include "uDbTestKit.h"
#include "uIncidentRecord.h"
#include "uMessagesManager.h"
#include "udmData.h"

#include <QtTest>

// The editor's save (SaveIncident) while another copy saves the same incident.
class TestIncidentSave : public QObject {
    Q_OBJECT
private slots:
    void anotherCopySavingSaysSo();
};

// The other copy's save does not end while ours waits for it (its lock
// time-out): ours is refused with words a user understands, the engine's
// text after them, and nothing of it stays. Once the other copy has saved,
// ours goes through: the last save wins.
void TestIncidentSave::anotherCopySavingSaysSo() {
    dbtestkit::prepare();
    const dbtestkit::Target target = dbtestkit::embeddedTarget(true);
    TdmData mine, other;
    mine.OpenConnection(target.server, target.database, target.user, target.password);
    other.OpenConnection(target.server, target.database, target.user, target.password);
    TIncidentRecord edited = LoadIncident(mine, 1);
    edited.Text = QStringLiteral("my edit");

    other.RestartTransaction(other.transDefault);
    TFbQuery update(&other.dbServer, &other.transDefault);
    update.setSQL(QStringLiteral("UPDATE INCIDENTS SET TEXT = 'their edit' WHERE ID_INCIDENT = 1"));
    update.execute();
    try {
        SaveIncident(mine, edited, 1);
        QFAIL("the save went through another copy's");
    } catch (const EFbLockConflict& conflict) {
        const QString prefix = catalogueText("IncidentsDetails", "ErrorSavingLocked");
        QVERIFY2(conflict.message().startsWith(prefix + QStringLiteral("\n\n")) &&
                     conflict.message().length() > prefix.length() + 2,
                 qPrintable(conflict.message()));
    }
    QVERIFY(!mine.transDefault.active());
    other.CommitIfActive(other.transDefault);
    QCOMPARE(LoadIncident(mine, 1).Text, QStringLiteral("their edit"));
    QCOMPARE(SaveIncident(mine, edited, 1), 1);
    QCOMPARE(LoadIncident(other, 1).Text, QStringLiteral("my edit"));
}

QTEST_GUILESS_MAIN(TestIncidentSave)
#include "test_incidentsave.moc"
