#pragma once
// The one exception type of the desk. Its text is what the operator reads in the error report, so it says
// what failed and where in plain words, and it never carries a secret.

#include <QByteArray>
#include <QString>

#include <exception>

namespace dirdesk {

class Error : public std::exception {
public:
    explicit Error(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) { }
    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The directory was refreshed (tables replaced by a load, a file copied over) while a result was being read
// from it: the rows still to come belong to another directory than the rows already read. Whoever holds the
// result runs its statement again; the text is for the rare case that it reaches the operator.
class DirectoryChanged : public Error {
public:
    DirectoryChanged()
        : Error(QStringLiteral("Справочник был обновлён во время поиска; повторите поиск, чтобы увидеть новые данные"))
    {
    }
};

} // namespace dirdesk
