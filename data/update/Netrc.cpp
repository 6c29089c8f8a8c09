/*
 * Finds a user name and password for a host in .netrc content and guards the file they come from.
 * netrcCredentials first checks the path, then the opened file, and only then reads it and hands
 * the bytes to netrcEntry. That function pulls tokens one at a time and attaches each login or
 * password to the entry that was opened last. Each refusal is thrown as an Error whose text names
 * the file.
 */
#include "data/update/Netrc.h"

#include "data/Error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace dirdesk {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A quoted token is always a value: "machine" in quotes is a name or a password, never the keyword.
struct Token {
    QByteArray text;
    bool quoted = false;

    bool isKeyword(const char* word) const { return !quoted && text == word; }
};

// Holds only a view and a position, so the content must outlive it.
class Tokens {
public:
    explicit Tokens(QByteArrayView text) : m_text(text) { }

    std::optional<Token> next()
    {
        // The position stays on the blank that ended a token, so the line break after a macro name
        // is still there for skipMacro.
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= m_text.size())
            return std::nullopt;
        Token token;
        // A quote opens a quoted token only as its first character; inside a bare word it is
        // ordinary text. An empty pair of quotes still yields a token, with empty text.
        if (m_text[m_pos] == '"') {
            token.quoted = true;
            ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != '"') {
                // In "a\"b" the backslash is dropped and the quote kept, giving a"b. A backslash
                // that is the last byte of the content stands for itself.
                if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size())
                    ++m_pos;
                token.text += m_text[m_pos++];
            }
            if (m_pos < m_text.size())
                ++m_pos; // the closing quote
        } else {
            while (m_pos < m_text.size() && !isBlank(m_text[m_pos]))
                token.text += m_text[m_pos++];
        }
        return token;
    }

    // A macro runs from the line after its name to the next empty line; its body is not made of tokens.
    void skipMacro()
    {
        // Drops the rest of the line with the macro's name, which would otherwise look empty and
        // end the macro at once.
        skipLine();
        while (m_pos < m_text.size()) {
            const qsizetype start = m_pos;
            skipLine();
            // Trimming lets a line of blanks or a lone CR end the macro too.
            if (m_text.sliced(start, m_pos - start).trimmed().isEmpty())
                break;
        }
    }

private:
    void skipLine()
    {
        const qsizetype end = m_text.indexOf('\n', m_pos);
        // Without a further line break the position moves to the end, so the loops over the
        // content finish.
        m_pos = end < 0 ? m_text.size() : end + 1;
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<FtpCredentials> netrcEntry(QByteArrayView content, const QString& host)
{
    std::optional<FtpCredentials> machine;
    std::optional<FtpCredentials> fallback;
    FtpCredentials* current = nullptr; // the entry the next login or password belongs to; null: not ours
    Tokens tokens(content);
    // Values are taken even for entries that are not ours, so that a password spelled "login" is
    // not read as a keyword. At the end of the content the value is empty.
    const auto value = [&tokens] { return QString::fromUtf8(tokens.next().value_or(Token()).text); };
    while (const std::optional<Token> token = tokens.next()) {
        if (token->isKeyword("machine")) {
            const QString name = value();
            // A machine line cut off before its name describes no host, not the empty one.
            const bool ours = !machine && !name.isEmpty() && QString::compare(name, host, Qt::CaseInsensitive) == 0;
            // A later entry for the same host gets null here, so its login and password cannot
            // overwrite the first one's.
            current = ours ? &machine.emplace() : nullptr;
        } else if (token->isKeyword("default")) {
            // The scan goes on after a default entry, since a machine entry further down still
            // wins.
            current = fallback ? nullptr : &fallback.emplace();
        } else if (token->isKeyword("login")) {
            const QString login = value();
            if (current)
                current->user = login;
        } else if (token->isKeyword("password")) {
            const QString password = value();
            if (current)
                current->password = password;
        } else if (token->isKeyword("account")) {
            tokens.next();
        } else if (token->isKeyword("macdef")) {
            tokens.next();
            tokens.skipMacro();
        }
        // Other words are not ours to judge; classic clients pass over them too.
    }
    // A matching machine entry wins even when it has no login; the default does not fill its gaps.
    return machine ? machine : fallback;
}

QString netrcPath()
{
    // A NETRC that is set but empty counts as not set.
    const QString explicitPath = qEnvironmentVariable("NETRC");
    if (!explicitPath.isEmpty())
        return explicitPath;
    return QDir::homePath() + QStringLiteral("/.netrc");
}

FtpCredentials netrcCredentials(const QString& host, const QString& path)
{
    if (!QFileInfo::exists(path)) {
        throw Error(QStringLiteral("Не найден файл %1 с именем пользователя и паролем для сервера обновлений %2")
                        .arg(path, host));
    }
    // Checked before opening, because opening a named pipe for reading could block until something
    // writes to it.
    if (!QFileInfo(path).isFile())
        throw Error(
            QStringLiteral("%1 не является обычным файлом, имя и пароль для сервера обновлений из него не взяты")
                .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()));

    // Judged on the opened file itself, so a swap of the path after the checks above changes nothing.
    struct stat st { };
    if (fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(
            QStringLiteral("%1 не является обычным файлом, имя и пароль для сервера обновлений из него не взяты")
                .arg(path));
    if (st.st_uid != getuid()) {
        throw Error(
            QStringLiteral("Файл %1 принадлежит другому пользователю, поэтому пароль для сервера обновлений "
                           "из него не взят. Файл с паролями должен принадлежать тому, кто работает в программе")
                .arg(path));
    }
    // Mode 0640 leaves 040 under this mask and is refused; 0600 and 0400 leave 0 and pass.
    if ((st.st_mode & 077) != 0) {
        throw Error(QStringLiteral("Файл %1 доступен группе или другим пользователям (права %2), поэтому пароль "
                                   "для сервера обновлений из него не взят. Закройте доступ к нему: chmod 600 %1")
                        .arg(path, QString::number(st.st_mode & 0777, 8)));
    }
    constexpr qint64 limit = 1 << 20;
    if (st.st_size > limit)
        throw Error(QStringLiteral("Файл %1 слишком велик (больше 1 МБ)").arg(path));

    // The bound on the read holds even if the file has grown since its size was checked.
    const std::optional<FtpCredentials> entry = netrcEntry(file.read(limit), host);
    if (!entry) {
        throw Error(QStringLiteral("В файле %1 нет записи для сервера обновлений %2 (ни machine %2, ни default)")
                        .arg(path, host));
    }
    if (entry->user.isEmpty()) {
        throw Error(QStringLiteral("В файле %1 в записи для сервера обновлений %2 не указано имя пользователя (login)")
                        .arg(path, host));
    }
    return *entry;
}

} // namespace dirdesk
