#include "uFbLockArea.h"

#include "uFbEnvironment.h"
#include "uFbError.h"
#include "uMessagesManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <map>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far past the end of any database file (the engine's files stay below 2^47
// bytes), so that no one else's byte-range lock ever meets these.
constexpr off_t AreaBase = off_t(1) << 60;
constexpr off_t AreaSlots = off_t(1) << 40; // tokens are 40-bit
constexpr off_t MutexByte = AreaBase - 1;
constexpr int MutexWaitMs = 5000;

class Mark {
public:
    explicit Mark(int fd) : fd_(fd) {}
    ~Mark() { ::close(fd_); } // releases the mark
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

private:
    int fd_;
};

using FileKey = std::pair<dev_t, ino_t>;

std::map<FileKey, std::weak_ptr<void>>& marks() {
    static std::map<FileKey, std::weak_ptr<void>> all;
    return all;
}

bool setLock(int fd, short type, off_t start, off_t length) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether a mark of another lock area lies in [start, start + length).
bool otherMark(int fd, off_t start, off_t length) {
    if (length <= 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return false;
    return probe.l_type != F_UNLCK;
}

[[noreturn]] void refuse(const char* key, const QString& argument = QString()) {
    QString text = catalogueText("Login", key);
    if (!argument.isEmpty())
        text = text.arg(argument);
    throw EFbError(text);
}

} // namespace

std::shared_ptr<void> guardEmbeddedFile(const QString& path) {
    const QString problem = embeddedEngineProblem();
    if (!problem.isEmpty())
        throw EFbError(problem);
    // A lock folder deleted (and maybe made again by a newer copy) while this
    // process ran: its engine still holds lock tables that no one else sees.
    if (readLockAreaToken(lockAreaFolder()) != lockAreaToken())
        refuse("EmbeddedLockFolderGone", lockAreaFolder());

    const QByteArray name = QFile::encodeName(path);
    bool writable = true;
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        writable = false;
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return nullptr;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const FileKey key{info.st_dev, info.st_ino};
    if (std::shared_ptr<void> held = marks()[key].lock()) {
        ::close(fd);
        return held;
    }
    auto mark = std::make_shared<Mark>(fd); // owns fd from here on

    // A reader-only process cannot take the write lock; it checks and marks
    // without it, which leaves only processes starting in the same instant.
    if (writable) {
        QElapsedTimer clock;
        clock.start();
        while (!setLock(fd, F_WRLCK, MutexByte, 1) && clock.elapsed() < MutexWaitMs)
            QThread::msleep(10);
    }
    const off_t slot = off_t(lockAreaToken() % quint64(AreaSlots));
    if (otherMark(fd, AreaBase, slot) || otherMark(fd, AreaBase + slot + 1, AreaSlots - slot - 1))
        refuse("EmbeddedOtherLockArea");
    if (!setLock(fd, F_RDLCK, AreaBase + slot, 1))
        refuse("EmbeddedOtherLockArea");
    if (writable)
        setLock(fd, F_UNLCK, MutexByte, 1);
    std::shared_ptr<void> handle = mark;
    marks()[key] = handle;
    return handle;
}
