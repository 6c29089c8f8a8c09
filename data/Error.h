#pragma once
// The one exception type of the desk. Its text is what the operator reads in the error report, so it says
// what failed and where in plain words, and it never carries a secret.

#include <QByteArray>
#include <QString>

#include <exception>

namespace dirdesk {

class Error : public std::exception {
public:
    explicit Error(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

} // namespace dirdesk
