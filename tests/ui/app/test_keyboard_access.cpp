#include "uIncidentDetails.h"
#include "uIncidentsList.h"
#include "uLogin.h"
#include "uMain.h"
#include "uUiTestKit.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

// The program's main windows read as a screen reader reads them and walked
// with Tab alone, as a user without a mouse does, on the demo database.
class TestKeyboardAccess : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlsAreNamedAndReachedByTab_data();
    void controlsAreNamedAndReachedByTab();
    void loginLinkFollowsEnter();

private:
    std::unique_ptr<QWidget> makeWindow(const QString& kind);

    uitestkit::Fixture kit_;
    QString path_;
};

namespace {

// What a user operates: buttons, boxes, lists and keyboard links, not the
// parts that their owners draw and drive (a combo box's line edit, a header).
bool interactive(const QWidget* w, const QWidget* window) {
    if (!w->isVisibleTo(window) || !w->isEnabled())
        return false;
    for (const QWidget* up = w->parentWidget(); up && up != window; up = up->parentWidget())
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QAbstractItemView*>(up))
            return false;
    if (qobject_cast<const QHeaderView*>(w))
        return false;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->textInteractionFlags().testFlag(Qt::LinksAccessibleByKeyboard);
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

// A screen reader names a control by a label tied to it, or by a name of its
// own; a name that only repeats what the control holds tells nothing.
QString nameProblem(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return QStringLiteral("no accessible interface");
    if (!iface->relations(QAccessible::Label).isEmpty())
        return QString();
    const QString name = iface->text(QAccessible::Name).trimmed();
    if (name.isEmpty())
        return QStringLiteral("no name");
    QString value;
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        value = edit->text();
    else if (const auto* box = qobject_cast<const QComboBox*>(w))
        value = box->currentText();
    else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        value = spin->text();
    if (!value.isEmpty() && name == value.trimmed())
        return QStringLiteral("named only by its value \"%1\"").arg(name);
    return QString();
}

QString describe(const QWidget* w) {
    return QStringLiteral("%1 (%2)").arg(w->objectName(),
                                         QString::fromLatin1(w->metaObject()->className()));
}

// Every widget that Tab gives the focus to, starting from the focus widget,
// until the focus is back there.
QSet<QWidget*> tabbedThrough() {
    QWidget* start = QApplication::focusWidget();
    QSet<QWidget*> reached{start};
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == start)
            break;
        reached.insert(focus);
    }
    return reached;
}

} // namespace

void TestKeyboardAccess::init() {
    kit_.startTest();
    path_ = kit_.logInToNewDemo();
}

void TestKeyboardAccess::cleanup() {
    kit_.endTest();
}

std::unique_ptr<QWidget> TestKeyboardAccess::makeWindow(const QString& kind) {
    if (kind == QLatin1String("login")) {
        // The login connects on its own, with the options' connection fields.
        kit_.logOut();
        const QString path = path_;
        WindowHooks.connectionFields = [path] {
            return TConnectionFields{QString(), path, QStringLiteral("Test"),
                                     QStringLiteral("SYSDBA"), QString()};
        };
        dmData = new TdmData;
        return std::make_unique<TFLogin>();
    }
    if (kind == QLatin1String("main window"))
        return std::make_unique<TMainForm>();
    if (kind == QLatin1String("incidents list in the main window")) {
        auto form = std::make_unique<TMainForm>();
        WindowHooks.childArea = form->mdiArea();
        dmData->IncidentsSQL = TdmData::IncidentsStatement(uitestkit::demoProject, QString());
        OpenIncidentsListWindow();
        return form;
    }
    if (kind == QLatin1String("incidents list")) {
        dmData->IncidentsSQL = TdmData::IncidentsStatement(uitestkit::demoProject, QString());
        return std::make_unique<TFIncidentsList>();
    }
    dmData->IncidentToOpen = 1;
    return std::make_unique<TFIncidentDetails>();
}

void TestKeyboardAccess::controlsAreNamedAndReachedByTab_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("mustReach"); // as well as every interactive control
    QTest::newRow("login") << "login" << QStringList{"comboProjects",    "editName", "editRassword",
                                                     "lbChangeDatabase", "BtnOK",    "BtnCancel"};
    QTest::newRow("main window") << "main window"
                                 << QStringList{"ToolButtonOptions", "ToolButtonBrowse",
                                                "ToolButtonAllIncidents", "ToolButtonBuildQuery",
                                                "ToolButtonFavorites"};
    QTest::newRow("incidents list") << "incidents list" << QStringList{"butExport", "ViewList"};
    QTest::newRow("incidents list in the main window")
        << "incidents list in the main window" << QStringList{"butExport", "ViewList"};
    QTest::newRow("incident editor")
        << "incident editor"
        << QStringList{"editVersion",   "comboPath",     "editSubject",   "comboState",
                       "comboPriority", "comboSeverity", "comboCategory", "comboFrom",
                       "comboTo",       "Memo"};
}

void TestKeyboardAccess::controlsAreNamedAndReachedByTab() {
    QFETCH(QString, kind);
    QFETCH(QStringList, mustReach);
    std::unique_ptr<QWidget> window = makeWindow(kind);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // A child window of the workspace keeps Tab within itself.
    QWidget* scope = window.get();
    if (auto* child = window->findChild<TFIncidentsList*>()) {
        scope = child;
        child->ViewList->setFocus();
    }
    if (!QApplication::focusWidget())
        QTest::keyClick(window.get(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget());

    const QSet<QWidget*> reached = tabbedThrough();
    QStringList problems;
    for (const QString& name : mustReach) {
        auto* w = scope->findChild<QWidget*>(name);
        if (!w)
            problems << name + QStringLiteral(": missing");
        else if (!reached.contains(w))
            problems << describe(w) + QStringLiteral(": not reached by Tab");
    }
    for (QWidget* w : scope->findChildren<QWidget*>()) {
        if (!interactive(w, scope))
            continue;
        const QString problem = nameProblem(w);
        if (!problem.isEmpty())
            problems << describe(w) + QStringLiteral(": ") + problem;
        // Only a read-only box that Tab passes on purpose (it takes the focus
        // by a click alone) may stay out of the Tab order; it still needs its
        // name.
        if (w->focusPolicy() != Qt::ClickFocus && !reached.contains(w) &&
            !mustReach.contains(w->objectName()))
            problems << describe(w) + QStringLiteral(": not reached by Tab");
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

void TestKeyboardAccess::loginLinkFollowsEnter() {
    std::unique_ptr<QWidget> login = makeWindow(QStringLiteral("login"));
    int settingsShown = 0;
    WindowHooks.showConnectionSettings = [&settingsShown] {
        ++settingsShown;
        return false;
    };
    login->show();
    login->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(login.get()));
    auto* link = login->findChild<QLabel*>(QStringLiteral("lbChangeDatabase"));
    QVERIFY(link);
    // Tab to the link, as the user does; Enter follows it.
    for (int step = 0; step < 20 && QApplication::focusWidget() != link; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), link);
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(settingsShown, 1);
    QVERIFY(login->isVisible()); // Enter did not log in with the default button
}

QTEST_MAIN(TestKeyboardAccess)
#include "test_keyboard_access.moc"
