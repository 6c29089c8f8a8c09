#include "tools/dirdesk-data/Conninfo.h"

#include <QRegularExpression>

#include <libpq-fe.h>

namespace dirdesk::tooling {

namespace {

const QString kMask = QStringLiteral("***");

// The password libpq itself reads from the string (keyword form or URI), so that an echo of it in any form
// is found.
QString passwordOf(const QString& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (error)
        PQfreemem(error);
    if (!options)
        return {};
    QString password;
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (qstrcmp(option->keyword, "password") == 0 && option->val)
            password = QString::fromUtf8(option->val);
    }
    PQconninfoFree(options);
    return password;
}

} // namespace

QString maskConninfo(const QString& conninfo)
{
    QString text = conninfo;
    // keyword form: password = value, the value bare or in single quotes with \' and \\ escapes;
    // URI query form: password=value up to & or the end.
    static const QRegularExpression keyword(
        QStringLiteral(R"((password\s*=\s*)('(?:[^'\\]|\\.)*'?|[^\s&]*))"), QRegularExpression::CaseInsensitiveOption);
    text.replace(keyword, QStringLiteral("\\1") + kMask);
    // URI form: scheme://user:password@host
    static const QRegularExpression uri(
        QStringLiteral(R"((postgres(?:ql)?://[^:@/?\s]*:)([^@/?\s]*)@)"), QRegularExpression::CaseInsensitiveOption);
    text.replace(uri, QStringLiteral("\\1") + kMask + QLatin1Char('@'));
    return text;
}

bool conninfoParses(const QString& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (error)
        PQfreemem(error);
    if (!options)
        return false;
    PQconninfoFree(options);
    return true;
}

QString maskPassword(const QString& text, const QString& conninfo)
{
    const QString password = passwordOf(conninfo);
    if (password.isEmpty())
        return text;
    QString masked = text;
    masked.replace(password, kMask);
    return masked;
}

} // namespace dirdesk::tooling
