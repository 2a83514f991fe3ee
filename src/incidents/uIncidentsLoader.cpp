#include "uIncidentsLoader.h"

#include "uFbError.h"
#include "uIncidentsModel.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

QString IncidentListStatement(const QString& sql) {
    // The line break keeps a comment on the statement's last line from
    // swallowing the closing parenthesis.
    return QStringLiteral("SELECT %1 FROM (\n%2\n) LISTED")
        .arg(TIncidentRowReader::columnNames().join(QStringLiteral(", ")), sql);
}

TIncidentsLoader::TIncidentsLoader(TFbConnection* database, TIncidentsModel* model, QObject* parent)
    : QObject(parent), model_(model), transaction_(database), query_(database, &transaction_) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &TIncidentsLoader::nextSlice);
}

TIncidentsLoader::~TIncidentsLoader() {
    timer_.stop();
    reader_.reset();
    query_.close();
    // Only read: nothing to lose. The transaction's destructor rolls back.
}

void TIncidentsLoader::prepare(const QString& sql, const Parameters& parameters) {
    if (sql != sql_ || !query_.prepared())
        prepareStatement(sql);
    // After the text: a new text clears the values.
    for (const auto& [name, value] : parameters)
        query_.setValue(name, value);
}

void TIncidentsLoader::prepareStatement(const QString& sql) {
    sql_ = sql;
    query_.setSQL(IncidentListStatement(sql));
    narrowed_ = true;
    try {
        query_.prepare();
    } catch (const EFbError&) {
        // A statement the derived table cannot hold (columns of the same
        // name, a statement that is not a plain query) runs as it is; its
        // own error, if any, is the one the user sees.
        query_.setSQL(sql);
        narrowed_ = false;
        query_.prepare();
    }
}

void TIncidentsLoader::start(const QString& sql, const Parameters& parameters) {
    timer_.stop();
    reader_.reset();
    query_.close();
    try {
        prepare(sql, parameters);
        // A fresh transaction: the rows as committed now.
        if (transaction_.active())
            transaction_.commit();
        query_.open();
        reader_ = std::make_unique<TIncidentRowReader>(query_);
        state_ = State::Loading;
        readSlice(true);
    } catch (const std::exception&) {
        end(State::Failed);
        throw;
    }
    if (loading()) // otherwise end() told already
        emit stateChanged(state_);
}

void TIncidentsLoader::reload(const QString& sql, const Parameters& parameters) {
    if (loading()) {
        start(sql, parameters);
        return;
    }
    timer_.stop();
    prepare(sql, parameters);
    if (transaction_.active())
        transaction_.commit();
    model_->reloadFromQuery(query_);
    transaction_.commit();
    state_ = State::Finished;
}

void TIncidentsLoader::stop() {
    if (loading())
        end(State::Stopped);
}

void TIncidentsLoader::finish() {
    timer_.stop();
    try {
        // One slice without a time limit: the rows arrive with one insertion
        // (a sorted view places them once).
        if (loading())
            readSlice(false, true);
    } catch (const std::exception&) {
        end(State::Failed);
        throw;
    }
    timer_.stop();
}

void TIncidentsLoader::readSlice(bool first, bool all) {
    QElapsedTimer clock;
    clock.start();
    std::vector<TIncidentRow> rows;
    TIncidentRow row;
    bool more = true;
    try {
        // At least one row a slice, however slow the fetch; with a row
        // limit (tests) exactly that many.
        const bool timed = sliceRows_ == 0 && !all;
        const size_t least = first ? size_t(firstRows_) : 1;
        const size_t most = timed || all ? SIZE_MAX
                            : first      ? size_t(firstRows_)
                                         : size_t(sliceRows_);
        while (rows.size() < most &&
               (all || rows.size() < least || (timed && clock.elapsed() < SliceMilliseconds))) {
            if (!query_.next()) {
                more = false;
                break;
            }
            reader_->read(row);
            rows.push_back(std::move(row));
        }
    } catch (const std::exception&) {
        // The rows read before the error stay listed.
        if (first)
            model_->setRows(std::move(rows));
        else
            model_->appendRows(std::move(rows));
        throw;
    }
    if (first)
        model_->setRows(std::move(rows));
    else
        model_->appendRows(std::move(rows));
    if (!more)
        end(State::Finished);
    else
        timer_.start();
    emit progress(model_->rowCount());
}

void TIncidentsLoader::nextSlice() {
    if (!loading())
        return;
    try {
        readSlice(false);
    } catch (const std::exception& error) {
        end(State::Failed);
        if (onError_)
            onError_(error);
    }
}

void TIncidentsLoader::end(State state) {
    timer_.stop();
    reader_.reset();
    query_.close();
    state_ = state;
    if (transaction_.active()) {
        if (state == State::Failed)
            transaction_.rollback();
        else
            transaction_.commit();
    }
    emit stateChanged(state_);
}
