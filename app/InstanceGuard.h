#pragma once
// Keeps a second copy of the desk from running for the same user: an exclusive lock on a file named after the
// guard, which the kernel drops when the process ends, however it ends.

#include <QString>

namespace dirdesk {

class InstanceGuard {
public:
    enum class Result {
        Acquired, // this process holds the guard until the object goes away
        HeldElsewhere, // another running process holds it
        Failed, // the guard could not be set up; the program runs unguarded
    };

    // The name both editions share, so that either refuses to start while the other runs.
    static QString applicationName();

    // Tries at once to take the guard; never blocks.
    explicit InstanceGuard(const QString& name);
    // Releases the guard. The file stays: removing it would race with a copy that is just opening it.
    ~InstanceGuard();

    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    Result result() const { return m_result; }
    // The lock file, or empty when no usable directory was found.
    const QString& path() const { return m_path; }

    // $XDG_RUNTIME_DIR when it is a private directory of ours, else a private directory under /tmp named
    // with our uid (created on demand); empty when neither can be trusted.
    static QString guardDirectory();

private:
    Result m_result = Result::Failed;
    QString m_path;
    int m_fd = -1;
};

} // namespace dirdesk
