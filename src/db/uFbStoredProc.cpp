/*
 * Wraps two queries. meta_ reads the procedure's parameter names from the system tables, and call_
 * runs the EXECUTE PROCEDURE text built from them. ensurePrepared rebuilds both lists and the call
 * when the connection's generation differs from the recorded one or call_ is no longer prepared.
 * Each setter first checks the name against the input list. Outputs are read from call_'s current
 * row after execute().
 */
#include "uFbStoredProc.h"

#include "uFbApi.h"

TFbStoredProc::TFbStoredProc(const QString& procedureName, TFbConnection* database,
                             TFbTransaction* transaction)
    : name_(procedureName) {
    setDatabase(database);
    setTransaction(transaction);
    // The LEFT JOIN gives one row with a NULL parameter name for a procedure without parameters,
    // so its existence is still seen. Rows come inputs first (type 0), each group in parameter
    // order.
    meta_.setSQL(QStringLiteral(
        "SELECT TRIM(P.RDB$PROCEDURE_NAME) AS PROCEDURE_NAME, "
        "TRIM(A.RDB$PARAMETER_NAME) AS PARAMETER_NAME, A.RDB$PARAMETER_TYPE AS PARAMETER_TYPE "
        "FROM RDB$PROCEDURES P LEFT JOIN RDB$PROCEDURE_PARAMETERS A "
        "ON A.RDB$PROCEDURE_NAME = P.RDB$PROCEDURE_NAME AND A.RDB$PACKAGE_NAME IS NULL "
        "WHERE P.RDB$PROCEDURE_NAME = :NAME AND P.RDB$PACKAGE_NAME IS NULL "
        "ORDER BY A.RDB$PARAMETER_TYPE, A.RDB$PARAMETER_NUMBER"));
}

void TFbStoredProc::setDatabase(TFbConnection* database) {
    call_.setDatabase(database);
    meta_.setDatabase(database);
    // Zero never matches a live generation, so the next ensurePrepared reads the metadata again.
    preparedGeneration_ = 0;
}

void TFbStoredProc::setTransaction(TFbTransaction* transaction) {
    call_.setTransaction(transaction);
    meta_.setTransaction(transaction);
}

void TFbStoredProc::setStoredProcName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    preparedGeneration_ = 0;
    inputs_.clear();
    outputs_.clear();
    call_.setSQL(QString());
}

void TFbStoredProc::prepare() {
    ensurePrepared();
}

void TFbStoredProc::ensurePrepared() {
    TFbConnection* database = call_.database();
    if (!database || !database->connected())
        fbapi::raiseMessage(QStringLiteral("The database is not connected."));
    // Skips the metadata read while the recorded generation matches the connection's and call_ is
    // still prepared.
    if (preparedGeneration_ == database->generation() && call_.prepared())
        return;
    QStringList inputs, outputs;
    bool exists = false;
    // The name is compared upper-cased against RDB$PROCEDURE_NAME.
    meta_.setString(QStringLiteral("NAME"), name_.toUpper());
    {
        TFbCursor cursor(meta_);
        while (cursor.next()) {
            exists = true;
            // A NULL name is the join's placeholder row for a procedure without parameters: it
            // marks existence but adds no parameter.
            if (meta_.isNull(1))
                continue;
            (meta_.asInteger(2) == 0 ? inputs : outputs).append(meta_.asString(1));
        }
    }
    if (!exists)
        fbapi::raiseMessage(
            QStringLiteral("The database has no stored procedure named %1.").arg(name_));
    QStringList markers;
    for (const QString& input : inputs)
        markers.append(QLatin1Char(':') + input);
    // For a procedure P with inputs A and B this gives EXECUTE PROCEDURE P(:A, :B). With no inputs
    // the parentheses are left out.
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + name_.toUpper();
    if (!markers.isEmpty())
        sql += QLatin1Char('(') + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Only a changed text or input list resets call_. When a re-read after reconnecting finds the
    // same definition, the values already set survive.
    if (sql != call_.sql() || inputs != inputs_)
        call_.setSQL(sql); // values set before a change of definition are dropped
    inputs_ = inputs;
    outputs_ = outputs;
    call_.prepare();
    preparedGeneration_ = database->generation();
}

QStringList TFbStoredProc::inputNames() {
    ensurePrepared();
    return inputs_;
}

QStringList TFbStoredProc::outputNames() {
    ensurePrepared();
    return outputs_;
}

void TFbStoredProc::checkInput(const QString& name) {
    ensurePrepared();
    // The check ignores case; an unknown name throws before anything is bound on call_.
    if (!inputs_.contains(name, Qt::CaseInsensitive))
        fbapi::raiseMessage(
            QStringLiteral("The stored procedure %1 has no input parameter %2.").arg(name_, name));
}

void TFbStoredProc::setInteger(const QString& name, int value) {
    checkInput(name);
    call_.setInteger(name, value);
}

void TFbStoredProc::setString(const QString& name, const QString& value) {
    checkInput(name);
    call_.setString(name, value);
}

void TFbStoredProc::setTextBlob(const QString& name, const QString& value) {
    checkInput(name);
    call_.setTextBlob(name, value);
}

void TFbStoredProc::setNull(const QString& name) {
    checkInput(name);
    call_.setNull(name);
}

void TFbStoredProc::setValue(const QString& name, const QVariant& value) {
    checkInput(name);
    call_.setValue(name, value);
}

void TFbStoredProc::clearParameters() {
    call_.clearParameters();
}

void TFbStoredProc::execute() {
    ensurePrepared();
    call_.execute();
}

// Outputs come from call_'s current row, the singleton result of execute(); without a current row
// call_ throws.
bool TFbStoredProc::isNull(const QString& output) const {
    return call_.isNull(output);
}

int TFbStoredProc::asInteger(const QString& output) const {
    return call_.asInteger(output);
}

QString TFbStoredProc::asString(const QString& output) const {
    return call_.asString(output);
}

QVariant TFbStoredProc::value(const QString& output) const {
    return call_.value(output);
}
