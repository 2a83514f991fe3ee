#pragma once

#include "uFbQuery.h"
#include "uFbTransaction.h"
#include "uIncidentRecord.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TIncidentsModel;

// The statement an incident list runs for sql: only the columns the list
// keeps, read from sql as a derived table, so that the long TEXT column does
// not travel (a row without it fits many more rows in one fetch). The rows
// and their order are those of sql.
QString IncidentListStatement(const QString& sql);

// Loads the rows of an incidents statement into a model without holding the
// window's thread: start() opens the cursor and reads the first screen at
// once, the rest is read in slices of at most SliceMilliseconds from a
// zero timer, each appended to the model (rowsInserted), so that the event
// loop runs between slices. stop() ends a load keeping the rows read.
//
// The loader reads through a query and a read-committed transaction of its
// own on the given connection (the data module's shared queries may be
// re-used by another window while a load runs, and a save's commit of the
// default transaction would close its cursor). The statement runs as
// IncidentListStatement(sql), or as sql itself when that does not prepare
// (a statement that the derived table cannot hold).
//
// Errors of preparing, opening and of the first slice propagate from start()
// (the model then holds the rows read before the error); an error of a later
// slice ends the load (state Failed) and goes to the error handler. UI
// thread only; the model must outlive the loader.
class TIncidentsLoader : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Loading, Finished, Stopped, Failed };
    static constexpr int SliceMilliseconds = 12;
    // Read by start() whatever the time: more than one screen of rows.
    static constexpr int FirstRows = 200;

    // The values of a statement's :NAME parameters (TFbQuery::setValue).
    using Parameters = std::vector<std::pair<QString, QVariant>>;

    TIncidentsLoader(TFbConnection* database, TIncidentsModel* model, QObject* parent = nullptr);
    ~TIncidentsLoader() override;

    // Replaces the model's rows by those of sql, loading in the background;
    // a running load is dropped first.
    void start(const QString& sql, const Parameters& parameters = {});
    // Reads sql again at once, blocking, and takes its rows in as
    // TIncidentsModel::reloadFromQuery does (selection and scroll survive);
    // a running load is dropped first.
    void reload(const QString& sql, const Parameters& parameters = {});
    // Ends a running load: the model keeps the rows read (a prefix of the
    // statement's rows). No effect otherwise.
    void stop();
    // Reads the rest of a running load now.
    void finish();

    State state() const { return state_; }
    bool loading() const { return state_ == State::Loading; }
    // Whether the last statement ran with only the list's columns.
    bool narrowed() const { return narrowed_; }

    using ErrorHandler = std::function<void(const std::exception&)>;
    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
    // The rows start() reads at once, and at most that many rows a slice
    // (0: as many as the time allows), for tests that watch a load go by.
    void setSliceRows(int firstRows, int rowsPerSlice) {
        firstRows_ = firstRows;
        sliceRows_ = rowsPerSlice;
    }

signals:
    // After each slice: the rows the model holds now.
    void progress(int rows);
    // The load began or ended (finished, stopped or failed).
    void stateChanged(TIncidentsLoader::State state);

private:
    void prepare(const QString& sql, const Parameters& parameters);
    void prepareStatement(const QString& sql);
    void readSlice(bool first, bool all = false);
    void nextSlice();
    void end(State state);

    TIncidentsModel* model_;
    TFbTransaction transaction_;
    TFbQuery query_;
    std::unique_ptr<TIncidentRowReader> reader_;
    QTimer timer_;
    QString sql_;
    State state_ = State::Idle;
    bool narrowed_ = false;
    int firstRows_ = FirstRows;
    int sliceRows_ = 0;
    ErrorHandler onError_;
};
