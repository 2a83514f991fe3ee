#pragma once

#include "uFbQuery.h"

#include <QString>
#include <QStringList>

// A stored procedure called as EXECUTE PROCEDURE with its inputs bound by
// name. The input and output parameter names and their order come from the
// database's own metadata (RDB$PROCEDURE_PARAMETERS), read when the procedure
// is first executed on a connection. Outputs are read by name after
// execute(). Runs in its transaction, starting it when needed, never ending
// it. Inputs not set are sent as NULL.
//
// Errors: EFbError (unknown procedure or parameter, database errors, lock
// conflicts as EFbLockConflict), EFbTextEncoding before anything is sent.
class TFbStoredProc {
public:
    explicit TFbStoredProc(const QString& procedureName = QString(),
                           TFbConnection* database = nullptr,
                           TFbTransaction* transaction = nullptr);

    void setDatabase(TFbConnection* database);
    void setTransaction(TFbTransaction* transaction);
    void setStoredProcName(const QString& name);
    const QString& storedProcName() const { return name_; }

    // Reads the parameter lists and prepares the call; the setters and
    // execute() do it when needed (the connection must be open).
    void prepare();
    QStringList inputNames();
    QStringList outputNames();

    void setInteger(const QString& name, int value);
    void setString(const QString& name, const QString& value);
    void setTextBlob(const QString& name, const QString& value);
    void setNull(const QString& name);
    void setValue(const QString& name, const QVariant& value);
    // All inputs back to NULL.
    void clearParameters();

    void execute();

    bool isNull(const QString& output) const;
    int asInteger(const QString& output) const;
    QString asString(const QString& output) const;
    QVariant value(const QString& output) const;

private:
    void ensurePrepared();
    void checkInput(const QString& name);

    QString name_;
    TFbQuery call_;
    TFbQuery meta_;
    QStringList inputs_;
    QStringList outputs_;
    unsigned preparedGeneration_ = 0;
};
