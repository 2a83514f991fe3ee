#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class QLocalServer;
class QLockFile;

// Keeps at most `limit` copies of one program file running for a user.
// Each running copy holds one lock-file slot in the user's runtime folder and
// listens on a local socket of its own. A copy that finds every slot taken
// hands its command line to the copy that registered first, which emits
// activationRequested (and ignores the arguments otherwise); the caller then
// ends. A crashed copy's slot is freed by the lock file's owner check.
class TSingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstanceGuard(int limit, QObject* parent = nullptr);
    ~TSingleInstanceGuard() override;

    // True when this copy may run. False when the limit is reached; the
    // first copy has then been asked to come forward.
    bool Register(const QStringList& arguments);

    // The folder of the slots; one per program file, so copies installed in
    // different places do not count against each other.
    static QString slotFolder();

signals:
    void activationRequested(const QStringList& arguments);

private:
    QString serverName(int slot) const;
    void handOver(const QStringList& arguments) const;
    void acceptConnection();

    int limit_;
    int slot_ = -1;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
