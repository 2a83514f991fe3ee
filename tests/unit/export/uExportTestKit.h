#pragma once

#include <QtGlobal>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// Files may grow to `bytes` at most while it lives; a write beyond fails
// with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// While it lives, the process runs as a user whom file permissions bind: as
// itself when it is not root, else as "nobody", since root writes anywhere
// and a read-only folder would show nothing. ok() is false when root could
// not switch.
class UnprivilegedUser {
public:
    UnprivilegedUser() {
        if (geteuid() != 0)
            return;
        switched_ = setresgid(kNobody, kNobody, 0) == 0;
        ok_ = switched_ && setresuid(kNobody, kNobody, 0) == 0;
    }
    ~UnprivilegedUser() {
        if (switched_ && (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0))
            qFatal("Cannot return to root");
    }
    bool ok() const { return ok_; }

private:
    static constexpr uid_t kNobody = 65534;
    bool switched_ = false;
    bool ok_ = true;
};
