/*
 * Drives one TFConfirm dialog, created once and reused, through every way of closing it, and reads
 * the Answer string left on it. ask() sets the question, arranges for the given closure to close
 * the dialog while exec() runs, and returns Answer. Each case answers Yes first, so a path that
 * leaves Answer untouched would still read Yes. Since the dialog is shared by all tests,
 * DefaultAnswer and focus carry from one showing to the next, which the Enter tests depend on.
 */
#include "uConfirm.h"
#include "uMessagesManager.h"
#include "uUiTestKit.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The answer the caller reads for every way of closing the dialog, always
// after an earlier "Yes", so a stale answer would show.
class TestConfirmDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void translatedButtonsKeepEnglishAnswers();
    void enterAnswersTheQuestionsDefault_data();
    void enterAnswersTheQuestionsDefault();

private:
    QString ask(const std::function<void(TFConfirm&)>& close);
    TMessagesManager catalogue_;
    std::unique_ptr<TFConfirm> dialog_;
};

void TestConfirmDialog::initTestCase() {
    MessagesManager = &catalogue_;
    catalogue_.LoadLanguage(QString());
    dialog_ = std::make_unique<TFConfirm>();
}

// The question text is reset on every call; DefaultAnswer is not, so it stays whatever an earlier
// call left.
QString TestConfirmDialog::ask(const std::function<void(TFConfirm&)>& close) {
    dialog_->QuestionText = QStringLiteral("Are you sure?");
    const auto answer =
        uitestkit::answerModal<TFConfirm>([&close](TFConfirm* dialog) { close(*dialog); });
    dialog_->exec();
    return dialog_->Answer;
}

// Escape and the title-bar close both read as Cancel, the same as the Cancel button.
void TestConfirmDialog::answers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    QTest::newRow("yes button") << "butYes"
                                << "Yes";
    QTest::newRow("no button") << "butNo"
                               << "No";
    QTest::newRow("cancel button") << "butCancel"
                                   << "Cancel";
    QTest::newRow("escape") << "escape"
                            << "Cancel";
    QTest::newRow("close box") << "close"
                               << "Cancel";
}

void TestConfirmDialog::answers() {
    QFETCH(QString, how);
    QFETCH(QString, answer);
    // Yes first, so a close that sets no answer would show Yes instead of the expected one.
    QCOMPARE(ask([](TFConfirm& d) { d.findChild<QPushButton*>("butYes")->click(); }),
             QStringLiteral("Yes"));
    const QString got = ask([how](TFConfirm& d) {
        QCOMPARE(d.findChild<QLabel*>("lbText")->text(), QStringLiteral("Are you sure?"));
        if (how == QLatin1String("escape"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            d.close();
        else
            d.findChild<QPushButton*>(how)->click();
    });
    QCOMPARE(got, answer);
}

// A language file translates the title and buttons; clicking the translated No still yields "No",
// so callers can compare answers against the English words.
void TestConfirmDialog::translatedButtonsKeepEnglishAnswers() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Romana.lang")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Confirm]\nCaption=Confirmare\nYes=Da\nNo=Nu\nCancel=Renun\xC8\x9B\x61\n");
    file.close();
    catalogue_.LoadLanguage(file.fileName());
    const QString got = ask([](TFConfirm& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Confirmare"));
        QCOMPARE(d.findChild<QPushButton*>("butNo")->text(), QStringLiteral("Nu"));
        d.findChild<QPushButton*>("butNo")->click();
    });
    QCOMPARE(got, QStringLiteral("No"));
    // Back to the default catalogue, so later tests see English texts.
    catalogue_.LoadLanguage(QString());
}

// Columns: a DefaultAnswer set before the earlier showing, the button clicked then, a
// DefaultAnswer set before the Enter showing, and the expected answer. The third row leaves "No"
// from the earlier showing, yet expects Yes, so a default must not carry into the next question.
// The last row expects the default No to win over focus left on Yes.
void TestConfirmDialog::enterAnswersTheQuestionsDefault_data() {
    QTest::addColumn<QString>("earlierDefault");
    QTest::addColumn<QString>("earlierButton");
    QTest::addColumn<QString>("defaultAnswer");
    QTest::addColumn<QString>("answer");
    // Empty defaults: the caller leaves DefaultAnswer alone.
    QTest::newRow("save question after a Cancel") << ""
                                                  << "butCancel"
                                                  << ""
                                                  << "Yes";
    QTest::newRow("save question after a No") << ""
                                              << "butNo"
                                              << ""
                                              << "Yes";
    QTest::newRow("save question after a deletion question") << "No"
                                                             << "butNo"
                                                             << ""
                                                             << "Yes";
    QTest::newRow("deletion question after a Yes") << ""
                                                   << "butYes"
                                                   << "No"
                                                   << "No";
}

// The earlier question is answered with the mouse, which leaves the focus on
// the button pressed; Enter in the next showing must not follow it there.
void TestConfirmDialog::enterAnswersTheQuestionsDefault() {
    QFETCH(QString, earlierDefault);
    QFETCH(QString, earlierButton);
    QFETCH(QString, defaultAnswer);
    QFETCH(QString, answer);
    // Set only when given; an empty value leaves whatever the dialog already holds.
    if (!earlierDefault.isEmpty())
        dialog_->DefaultAnswer = earlierDefault;
    ask([earlierButton](TFConfirm& d) {
        QTest::mouseClick(d.findChild<QPushButton*>(earlierButton), Qt::LeftButton);
    });
    if (!defaultAnswer.isEmpty())
        dialog_->DefaultAnswer = defaultAnswer;
    // Return goes to the focused widget, as a real key press would, or to the dialog itself when
    // nothing has focus.
    const QString got = ask([](TFConfirm& d) {
        QWidget* focus = d.focusWidget();
        QTest::keyClick(focus ? focus : &d, Qt::Key_Return);
    });
    QCOMPARE(got, answer);
}

QTEST_MAIN(TestConfirmDialog)
#include "test_confirm_dialog.moc"
