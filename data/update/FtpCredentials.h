#pragma once
// The user and password for the update server. The password is never put into a text or a log.

#include <QString>

namespace dirdesk {

struct FtpCredentials {
    QString user;
    QString password;
};

} // namespace dirdesk
