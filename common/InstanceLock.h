#pragma once
// One running instance per installation: a lock file in the per-user runtime
// folder stands for the named mutex. A crashed instance leaves no stale lock
// behind (the holder's process id is checked).

#include <QString>
#include <functional>
#include <memory>

class QLockFile;

namespace tv {

class TInstanceLock {
public:
    // name: "ZORVAN SCADA MUTEX " + window name + ini title.
    explicit TInstanceLock(const QString &name);
    ~TInstanceLock();

    static QString LockPath(const QString &name);
    QString Path() const { return path_; }

    bool TryAcquire();
    // Tries until the lock is free or timeoutMs have passed.
    bool WaitAcquire(int timeoutMs, int pollMs = 100);
    bool Held() const { return held_; }
    void Release();

    // The unit initialisation's check. Returns true when start-up may go on.
    // Without "restart" a held lock ends the start (log line written). With
    // "restart" it retries every retryMs until the lock is free; from the 21st
    // failed attempt on each attempt logs and calls onReboot.
    bool StartupCheck(bool restart, int retryMs = 2000,
                      const std::function<void()> &onReboot = {});

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

} // namespace tv
