/*
 * Runs a command-and-reply dialogue over one blocking socket: each command is written out in full,
 * then bytes are fed to the reply reader until it yields a whole reply, whose code is checked
 * against the accepted ones. Opening the connection starts the clock for the whole exchange, and
 * each later wait ends at the earlier of its own bound and that clock. Failures go through one
 * function that drops the connection and throws, so after an error the caller has to log in again
 * before sending anything.
 */
#include "data/update/FtpClient.h"

#include "data/Error.h"
#include "data/update/FtpReplyText.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QUrl>

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace dirdesk {

namespace {

constexpr qint64 ReadChunk = 8 * 1024;

// Whole seconds are shown as seconds, anything else in milliseconds: 20000 gives "20 с", 1500
// gives "1500 мс".
QString duration(std::chrono::milliseconds bound)
{
    if (bound.count() % 1000 == 0)
        return QStringLiteral("%1 с").arg(bound.count() / 1000);
    return QStringLiteral("%1 мс").arg(bound.count());
}

// Qt's waitFor calls take a negative time as no limit, so the value never goes below 0; the upper
// clamp makes the narrowing to int fit.
int remainingMs(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX));
}

// Shared by the waiting caller and the lookup thread through a shared_ptr, so it lives until the
// later of the two is finished with it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int status = 0;
    QList<QHostAddress> addresses;
};

// Resolves a host name within the deadline. A blocking lookup cannot be cancelled, so it runs on a thread of
// its own that is left to finish by itself when the deadline passes first; it touches nothing but its own
// shared state. A literal address needs no lookup.
QList<QHostAddress> resolve(const QString& host, const QDeadlineTimer& deadline, QString* error)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        return {literal};
    const QByteArray name = QUrl::toAce(host);
    if (name.isEmpty()) {
        *error = QStringLiteral("недопустимое имя сервера");
        return {};
    }

    auto lookup = std::make_shared<Lookup>();
    // Captured by value: resolve() may have returned on its deadline long before getaddrinfo does,
    // and its locals are gone by then.
    std::thread([lookup, name] {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        // Naming one socket type keeps each address from being listed once for every type.
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG;
        addrinfo* found = nullptr;
        const int status = getaddrinfo(name.constData(), nullptr, &hints, &found);
        QList<QHostAddress> addresses;
        for (const addrinfo* a = found; status == 0 && a; a = a->ai_next)
            addresses << QHostAddress(a->ai_addr);
        if (found)
            freeaddrinfo(found);
        const std::lock_guard lock(lookup->mutex);
        lookup->status = status;
        lookup->addresses = std::move(addresses);
        lookup->done = true;
        lookup->finished.notify_all();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    // The predicate covers a lookup that finished before the wait began, as well as spurious
    // wake-ups.
    if (!lookup->finished.wait_for(lock, deadline.remainingTimeAsDuration(), [&] { return lookup->done; })) {
        *error = QStringLiteral("имя сервера не удалось найти за отведённое время");
        return {};
    }
    if (lookup->status != 0 || lookup->addresses.isEmpty()) {
        *error
            = QStringLiteral("адрес сервера не найден (%1)").arg(QString::fromLocal8Bit(gai_strerror(lookup->status)));
        return {};
    }
    return lookup->addresses;
}

QString socketReason(const QTcpSocket& socket)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("сервер отказал в соединении");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("сервер закрыл соединение");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("адрес сервера не найден");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("сеть недоступна (%1)").arg(socket.errorString());
    default:
        return socket.errorString();
    }
}

} // namespace

FtpClient::FtpClient(QString host, quint16 port, FtpBounds bounds)
    : m_host(std::move(host)), m_port(port), m_bounds(bounds)
{
    // A reply never needs more than this; it keeps a flooding server from filling memory between our reads.
    m_socket.setReadBufferSize(FtpReplyReader::MaxReplyBytes);
}

FtpClient::~FtpClient()
{
    m_socket.abort();
}

QString FtpClient::server() const
{
    return QStringLiteral("%1 (порт %2)").arg(m_host).arg(m_port);
}

// The connection is dropped before the throw, so isConnected() is already false when the caller
// catches the error, and a late reply cannot be taken for the answer to a later command.
void FtpClient::fail(const QString& text)
{
    m_socket.abort();
    throw Error(text);
}

// With the default bounds, a reply awaited 19 s into the exchange gets the 6 s left of the 25, not
// its own 20.
QDeadlineTimer FtpClient::stepDeadline(std::chrono::milliseconds bound) const
{
    const QDeadlineTimer own(bound);
    return m_total < own ? m_total : own;
}

// When the total cut a step short, the step's text would name a bound that has not passed, so the
// total is tested first and reported with what was being waited for.
void FtpClient::failOutOfTime(const QString& stepText)
{
    if (m_total.hasExpired()) {
        fail(QStringLiteral("Проверка таблиц на сервере обновлений %1 не уложилась в %2 и прервана (в ожидании %3)")
                 .arg(server(), duration(m_bounds.total), m_waitingFor));
    }
    fail(stepText);
}

bool FtpClient::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void FtpClient::openConnection()
{
    m_socket.abort();
    // A fresh reader drops half-read lines left from an earlier connection, which would otherwise
    // be joined to the new greeting.
    m_reader = FtpReplyReader();
    m_total = QDeadlineTimer(m_bounds.total);
    m_waitingFor = QStringLiteral("соединения");
    const QDeadlineTimer deadline = stepDeadline(m_bounds.connect);
    const auto cannotConnect = [this](const QString& reason) {
        fail(QStringLiteral("Не удалось подключиться к серверу обновлений %1: %2").arg(server(), reason));
    };

    QString reason;
    const QList<QHostAddress> addresses = resolve(m_host, deadline, &reason);
    if (addresses.isEmpty()) {
        if (m_total.hasExpired())
            failOutOfTime(reason);
        cannotConnect(reason);
    }
    // The addresses share one deadline. One that refuses leaves the remaining time to the next;
    // one that stays silent uses it up, and those after it are not tried.
    for (const QHostAddress& address : addresses) {
        m_socket.connectToHost(address, m_port);
        if (m_socket.waitForConnected(remainingMs(deadline)))
            return;
        if (deadline.hasExpired()) {
            failOutOfTime(QStringLiteral("Не удалось подключиться к серверу обновлений %1: нет ответа на попытку "
                                         "соединения за %2")
                              .arg(server(), duration(m_bounds.connect)));
        }
        // Taken before abort(), while the socket still describes this attempt. If no address
        // answers, the reason of the last one is reported.
        reason = socketReason(m_socket);
        m_socket.abort();
    }
    cannotConnect(reason);
}

void FtpClient::sendCommand(const QByteArray& verb, const std::optional<QString>& argument)
{
    // The value comes from the deployment's files; a line break in it would smuggle in a command of its own.
    if (argument
        && (argument->contains(QLatin1Char('\r')) || argument->contains(QLatin1Char('\n'))
            || argument->contains(QChar(0)))) {
        fail(QStringLiteral("Команда %1 серверу обновлений %2 не отправлена: в её параметре есть перевод строки")
                 .arg(QString::fromLatin1(verb), server()));
    }
    // The password is left out: this text may reach an error report.
    m_waitingFor = QStringLiteral("ответа на команду ") + QString::fromLatin1(verb);
    if (argument && verb != "PASS")
        m_waitingFor += QLatin1Char(' ') + *argument;

    QByteArray line = verb;
    if (argument) {
        line += ' ';
        line += argument->toUtf8();
    }
    line += "\r\n";
    // write() only queues the bytes; with no event loop to send them, the waits below push them
    // out. One wait may send just a part, hence the loop until nothing is left.
    m_socket.write(line);
    const QDeadlineTimer deadline = stepDeadline(m_bounds.reply);
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(remainingMs(deadline))) {
            if (deadline.hasExpired()) {
                failOutOfTime(QStringLiteral("Сервер обновлений %1 не принял команду %2 за %3")
                                  .arg(server(), QString::fromLatin1(verb), duration(m_bounds.reply)));
            }
            fail(QStringLiteral("Соединение с сервером обновлений %1 прервано при отправке команды %2: %3")
                     .arg(server(), QString::fromLatin1(verb), socketReason(m_socket)));
        }
    }
}

// Each round first asks the reader, since an earlier read may already hold a whole reply, then
// takes what the socket has buffered, and waits only when both have nothing. The deadline is set
// once, so a server trickling a long reply line by line gains no extra time.
FtpReply FtpClient::readReply()
{
    const QDeadlineTimer deadline = stepDeadline(m_bounds.reply);
    for (;;) {
        try {
            if (std::optional<FtpReply> reply = m_reader.next())
                return *reply;
        } catch (const Error& e) {
            fail(QStringLiteral("Сервер обновлений %1 прислал недопустимый ответ (в ожидании %2): %3")
                     .arg(server(), m_waitingFor, e.text()));
        }
        if (m_socket.bytesAvailable() > 0) {
            m_reader.append(m_socket.read(ReadChunk));
            continue;
        }
        if (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.waitForReadyRead(remainingMs(deadline)))
            continue;
        // Bytes may have arrived together with the close of the connection; they are read before
        // the loss is reported, so a last reply such as a refusal still reaches the caller.
        if (m_socket.bytesAvailable() > 0)
            continue;
        if (m_socket.state() == QAbstractSocket::ConnectedState && deadline.hasExpired()) {
            failOutOfTime(QStringLiteral("Сервер обновлений %1 не прислал %2 за %3")
                              .arg(server(), m_waitingFor, duration(m_bounds.reply)));
        }
        fail(QStringLiteral("Соединение с сервером обновлений %1 прервано в ожидании %2: %3")
                 .arg(server(), m_waitingFor, socketReason(m_socket)));
    }
}

// sendCommand() also records what is awaited, and both readReply() and expect() put that into
// their error texts, so one command must be finished before the next is sent.
FtpReply FtpClient::command(const QByteArray& verb, const std::optional<QString>& argument)
{
    if (!isConnected())
        fail(QStringLiteral("Нет соединения с сервером обновлений %1").arg(server()));
    sendCommand(verb, argument);
    return readReply();
}

void FtpClient::expect(const FtpReply& reply, std::initializer_list<int> accepted)
{
    if (std::find(accepted.begin(), accepted.end(), reply.code) != accepted.end())
        return;
    // What the operator reads is the server's own explanation; a reply without one still says what happened.
    const QString explanation = ftpTextToShow(reply.text, m_secret).trimmed();
    if (explanation.isEmpty()) {
        fail(QStringLiteral("Сервер обновлений %1 ответил кодом %2 (в ожидании %3)")
                 .arg(server(), QString::number(reply.code), m_waitingFor));
    }
    fail(explanation);
}

// The order is fixed: openConnection() replaces the reader, so the secret has to be handed over
// after it, and before the greeting is read, so that even the first text from the server is
// masked.
void FtpClient::connectAndLogin(const FtpCredentials& credentials)
{
    openConnection();
    // A server may echo the password (or know it and send it unasked); it is masked in every text it reaches.
    m_secret = credentials.password;
    m_reader.setSecret(m_secret);
    // No command precedes the greeting, so what is awaited is set by hand here.
    m_waitingFor = QStringLiteral("приветствия");
    expect(readReply(), {220});
    const FtpReply user = command("USER", credentials.user);
    // A 230 straight after USER means the login is complete, and the password is not sent at all.
    if (user.code == 331)
        expect(command("PASS", credentials.password), {230});
    else
        expect(user, {230});
    // Binary type, because the size a server reports can depend on the transfer type in force.
    expect(command("TYPE", QStringLiteral("I")), {200});
    // The content of the answer is not used; 500, from a server that does not know the command, is
    // as good as a description.
    expect(command("SYST"), {200, 215, 500});
}

void FtpClient::changeDirectory(const QString& directory)
{
    expect(command("CWD", directory), {200, 250});
}

// The reply does not go through expect(), so a refusal leaves the connection open for the next
// file: 213 with "1024" gives 1024, while 550 gives -1.
qint64 FtpClient::fileSize(const QString& fileName)
{
    return ftpSizeFromReply(command("SIZE", fileName));
}

void FtpClient::disconnect()
{
    m_socket.abort();
}

} // namespace dirdesk
