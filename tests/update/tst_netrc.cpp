// Reading user and password for the update server from a .netrc, and refusing files others can read.

#include "data/Error.h"
#include "data/update/Netrc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace dirdesk;

namespace {

// Written in lower case; the rows vary the spelling in the file instead.
const QString kHost = QStringLiteral("ftp.example.net");

// Returns the path, or an empty string when the file cannot be opened. The mode is set afterwards
// with chmod, because the umask would otherwise have a say in it, and because a file of mode 0400
// could not be opened for writing by an ordinary user.
QString writeNetrc(const QString& path, const QByteArray& content, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    // Puts the buffered content into the file before anyone reads it.
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

} // namespace

class NetrcTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp;

private Q_SLOTS:
    // Rows for entries(). User and password count only where found is true.
    void entries_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");

        QTest::newRow("machine") << QByteArray("machine ftp.example.net login u password p") << true << u"u"_s
                                 << u"p"_s;
        // Spaces, tabs and line ends separate words alike, so an entry may spread over several
        // lines.
        QTest::newRow("across lines") << QByteArray("machine\nftp.example.net\n  login u\n\tpassword p\r\n") << true
                                      << u"u"_s << u"p"_s;
        QTest::newRow("host in other case")
            << QByteArray("machine FTP.Example.NET login u password p") << true << u"u"_s << u"p"_s;
        QTest::newRow("default as fallback")
            << QByteArray("machine other.net login a password b\ndefault login d password e") << true << u"d"_s
            << u"e"_s;
        // A default entry is only remembered while the search goes on; stopping at it would return
        // user d here.
        QTest::newRow("machine beats an earlier default")
            << QByteArray("default login d password e\nmachine ftp.example.net login u password p") << true << u"u"_s
            << u"p"_s;
        // Later entries for the same host neither replace nor complete the first.
        QTest::newRow("first machine entry wins")
            << QByteArray("machine ftp.example.net login u password p\nmachine ftp.example.net login x password y")
            << true << u"u"_s << u"p"_s;
        // The password belongs to other.net. The entry for the host still counts as found, with an
        // empty password.
        QTest::newRow("entry ends at the next machine")
            << QByteArray("machine ftp.example.net login u\nmachine other.net password p") << true << u"u"_s
            << QString();
        QTest::newRow("other hosts only")
            << QByteArray("machine other.net login a password b") << false << QString() << QString();
        // Host names are compared whole; a match on the beginning would hand out the entry of a
        // different host.
        QTest::newRow("a longer name is another host")
            << QByteArray("machine ftp.example.net.evil login a password b") << false << QString() << QString();
        QTest::newRow("empty") << QByteArray() << false << QString() << QString();
        // Quotes turn a keyword into a plain value, so no entry begins here.
        QTest::newRow("quoted keyword is a value")
            << QByteArray("\"machine\" ftp.example.net login u password p") << false << QString() << QString();
        // Read as a keyword, the quoted word would end the entry and leave it without a password.
        QTest::newRow("quoted keyword as password")
            << QByteArray("machine ftp.example.net login u password \"default\"\ndefault login d password e") << true
            << u"u"_s << u"default"_s;
        // The word after "account" is its value, whatever it is. Here it swallows "login", so the
        // user stays empty and "password p" is read normally.
        QTest::newRow("account value skipped")
            << QByteArray("machine ftp.example.net account login password p") << true << QString() << u"p"_s;
        QTest::newRow("account between") << QByteArray("machine ftp.example.net login u account acc password p") << true
                                         << u"u"_s << u"p"_s;
        // A macro body lasts until a blank line. Its machine line names the right host and would
        // win as the first entry if the body were not skipped.
        QTest::newRow("macdef body is no entry")
            << QByteArray("macdef init\nmachine ftp.example.net login x password y\n\n"
                          "machine ftp.example.net login u password p\n")
            << true << u"u"_s << u"p"_s;
        // Without a blank line the macro takes the rest of the file, so x and y must not overwrite
        // u and p.
        QTest::newRow("macdef up to the end of the file")
            << QByteArray("machine ftp.example.net login u password p\nmacdef init\nlogin x\npassword y\n") << true
            << u"u"_s << u"p"_s;
        // The file holds "a b\"c" in quotes: the blank is kept and the escaped quote loses its
        // backslash.
        QTest::newRow("quoted password") << QByteArray("machine ftp.example.net login u password \"a b\\\"c\"") << true
                                         << u"u"_s << u"a b\"c"_s;
        // Within a value a hash starts no comment and a comma separates nothing.
        QTest::newRow("password with a hash and comma")
            << QByteArray("machine ftp.example.net login u password #a,b") << true << u"u"_s << u"#a,b"_s;
        QTest::newRow("UTF-8 password") << QByteArray("machine ftp.example.net login u password пароль") << true
                                        << u"u"_s << u"пароль"_s;
        // A keyword with no word after it leaves its field empty and does not discard the entry.
        QTest::newRow("keyword at the end")
            << QByteArray("machine ftp.example.net login u password") << true << u"u"_s << QString();
    }

    void entries()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, found);
        QFETCH(QString, user);
        QFETCH(QString, password);

        // Works on the bytes alone, without file or mode. It returns entries lacking a login too;
        // netrcCredentials() is the one that refuses those, as failures() shows.
        const std::optional<FtpCredentials> entry = netrcEntry(content, kHost);
        QCOMPARE(entry.has_value(), found);
        // The optional may be read only when it holds an entry.
        if (found) {
            QCOMPARE(entry->user, user);
            QCOMPARE(entry->password, password);
        }
    }

    // Rows for permissions(). A single bit for group or others is enough to refuse the file, even
    // the execute bit of 0610.
    void permissions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("0600") << 0600 << true;
        QTest::newRow("0400") << 0400 << true;
        QTest::newRow("0644") << 0644 << false;
        QTest::newRow("0640") << 0640 << false;
        QTest::newRow("0604") << 0604 << false;
        QTest::newRow("0610") << 0610 << false;
    }

    void permissions()
    {
        QFETCH(int, mode);
        QFETCH(bool, accepted);

        // The mode is printed in base 8, so 0600 gives "netrc-600". A separate file for each row
        // avoids reopening the one left at 0400.
        const QString path = writeNetrc(m_temp.filePath(QStringLiteral("netrc-%1").arg(mode, 0, 8)),
            "machine ftp.example.net login u password secret-pw\n", static_cast<mode_t>(mode));
        QVERIFY(!path.isEmpty());
        if (accepted) {
            const FtpCredentials credentials = netrcCredentials(kHost, path);
            QCOMPARE(credentials.user, u"u"_s);
            QCOMPARE(credentials.password, u"secret-pw"_s);
            // The rest of the function expects an exception, which an accepted mode must not
            // raise.
            return;
        }
        try {
            netrcCredentials(kHost, path);
            QFAIL("a .netrc open to others was used");
        } catch (const Error& e) {
            // The message has to name the file and the command that repairs its mode.
            QVERIFY2(e.text().contains(path) && e.text().contains(QStringLiteral("chmod 600")), qPrintable(e.text()));
            // The file's content must not leak into the error text.
            QVERIFY(!e.text().contains(QStringLiteral("secret-pw")));
        }
    }

    // Mode 0600 and a matching default entry leave the owner as the only reason for a refusal.
    void foreignOwnerRefused()
    {
        // An ordinary user may not give a file to someone else, so without root the case cannot be
        // set up.
        if (geteuid() != 0)
            QSKIP("needs root to give the file away");
        const QString path
            = writeNetrc(m_temp.filePath(QStringLiteral("netrc-foreign")), "default login u password p\n", 0600);
        // The process runs as user 0, so this owner differs from it. Root could still read the
        // file, hence the refusal must come from comparing owners.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        try {
            netrcCredentials(kHost, path);
            QFAIL("a .netrc of another user was used");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(path) && e.text().contains(QStringLiteral("другому пользователю")),
                qPrintable(e.text()));
        }
    }

    // Rows for failures(). The file's mode is good wherever one is written, so each row fails for
    // the reason it names.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-" for no file at all
        QTest::addColumn<QString>("error");

        QTest::newRow("no file") << QByteArray("-") << u"Не найден файл"_s;
        QTest::newRow("no entry") << QByteArray("machine other.net login a password b\n") << u"нет записи"_s;
        // The entry exists but has no login, which is reported differently from a missing entry.
        QTest::newRow("no login") << QByteArray("machine ftp.example.net password b\n") << u"(login)"_s;
    }

    void failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);

        // The row's name is part of the path, so "no file" cannot find a file left by another row.
        const QString path
            = m_temp.filePath(QStringLiteral("netrc-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        if (content != "-")
            QVERIFY(!writeNetrc(path, content, 0600).isEmpty());
        try {
            netrcCredentials(kHost, path);
            QFAIL("no error");
        } catch (const Error& e) {
            // Each message names the reason, the file and the host, so the user knows what to add
            // and where.
            QVERIFY2(
                e.text().contains(error) && e.text().contains(path) && e.text().contains(kHost), qPrintable(e.text()));
        }
    }

    void pathFromEnvironment()
    {
        // The variable belongs to the whole process, so its value is kept to be put back at the
        // end.
        const QByteArray saved = qgetenv("NETRC");
        qputenv("NETRC", "/somewhere/netrc");
        QCOMPARE(netrcPath(), u"/somewhere/netrc"_s);
        qunsetenv("NETRC");
        // With NETRC unset the path falls back to .netrc in the home directory.
        QCOMPARE(netrcPath(), QDir::homePath() + u"/.netrc"_s);
        // qgetenv gives a null array for an unset variable; NETRC then simply stays unset.
        if (!saved.isNull())
            qputenv("NETRC", saved);
    }
};

QTEST_GUILESS_MAIN(NetrcTest)
#include "tst_netrc.moc"
