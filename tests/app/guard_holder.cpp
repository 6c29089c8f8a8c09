// Test helper: takes the named guard, says what happened on stdout and, when it holds the guard, keeps it
// until its stdin closes (or it is killed), so a test can hold the guard in a real second process.

#include "app/InstanceGuard.h"

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: guard_holder NAME\n", stderr);
        return 2;
    }
    const dirdesk::InstanceGuard guard(QString::fromLocal8Bit(argv[1]));
    switch (guard.result()) {
    case dirdesk::InstanceGuard::Result::Acquired:
        std::fputs("acquired\n", stdout);
        break;
    case dirdesk::InstanceGuard::Result::HeldElsewhere:
        std::fputs("held\n", stdout);
        break;
    case dirdesk::InstanceGuard::Result::Failed:
        std::fputs("failed\n", stdout);
        break;
    }
    std::fflush(stdout);
    if (guard.result() == dirdesk::InstanceGuard::Result::Acquired) {
        char buffer[64];
        while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    }
    return 0;
}
