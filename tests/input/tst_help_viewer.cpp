// The help viewer on the offscreen platform: HTML and plain text, files that cannot be shown, reuse of the
// one window, the current directory at the moment of asking, and the help the desk ships.

#include "input/HelpViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace Qt::StringLiterals;

using namespace dirdesk;

namespace {

// A relative path lands in the current directory, which init() has moved into the temporary one. A
// failed check returns from this helper only: the failure is recorded, but the calling test runs
// on. The file is closed, and so flushed, when the function returns, so the viewer can read it
// straight afterwards.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

// Depends on the object name HelpText inside the viewer. findChild gives null when nothing matches
// and the callers dereference the result at once, so the name has to change in both places
// together.
QTextBrowser* browserOf(const HelpViewer& viewer)
{
    return viewer.findChild<QTextBrowser*>(QStringLiteral("HelpText"));
}

} // namespace

// The tests share the current directory of the process: each writes its help file under a relative
// name, and the viewer looks the same name up there. init() and cleanup() run around every data
// row, so no row sees the files of another.
class HelpViewerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        // Saved before the change of directory, since cleanup() needs it to get back.
        m_previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }

    void cleanup()
    {
        // Leave the directory before deleting it: some systems refuse to remove a current
        // directory, and on others the process would be left in one that no longer exists.
        QDir::setCurrent(m_previous);
        m_dir.reset();
    }

    void shows_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown"); // the text the operator reads, whole
        QTest::addColumn<QStringList>("absent"); // what must not appear (markup)

        // The title is listed as absent because it belongs to the head of the document and must
        // not leak into the body text. The entity has to arrive decoded, as a dash.
        QTest::newRow("html document") << QByteArray(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Справка</title></head>"
            "<body><h1>Клавиши</h1><p>F1 &mdash; поле «Ф.И.О»</p></body></html>")
                                       << u"Клавиши\nF1 — поле «Ф.И.О»"_s
                                       << QStringList {u"<h1>"_s, u"&mdash;"_s, u"Справка"_s};
        QTest::newRow("html fragment") << QByteArray("<h2>Поиск</h2><p>Enter — <b>поиск</b></p>")
                                       << u"Поиск\nEnter — поиск"_s << QStringList {u"<b>"_s};
        // The five bytes spell the expected word in windows-1251 and are not valid UTF-8, so the
        // row passes only when the charset declared in the meta tag is honoured.
        QTest::newRow("html in windows-1251")
            << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                          "</head><body><p>\xcf\xee\xe8\xf1\xea</p></body></html>")
            << u"Поиск"_s << QStringList {u"<p>"_s};
        // Something that looks like a tag must not turn plain text into HTML. The leading blanks
        // and the final newline are compared too.
        QTest::newRow("plain text") << QByteArray("Клавиши:\n  F1 < F2 & F3 > F4\n  <не тег>\n")
                                    << u"Клавиши:\n  F1 < F2 & F3 > F4\n  <не тег>\n"_s << QStringList();
        // The three bytes of the mark must be dropped; left in, they would put an extra character
        // before the first letter.
        QTest::newRow("plain text with a byte order mark")
            << QByteArray("\xef\xbb\xbfЁлка") << u"Ёлка"_s << QStringList();
        // An empty file is valid help with no text, not one of the problems tested below.
        QTest::newRow("empty file") << QByteArray() << QString() << QStringList();
    }

    void shows()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        QFETCH(QStringList, absent);
        writeFile(u"09_help.HLP"_s, content);

        HelpViewer viewer(HelpViewer::applicationHelpFile());
        viewer.showContents();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.isWindow());
        QCOMPARE(viewer.windowTitle(), u"Рекомендации"_s);
        const QString text = browserOf(viewer)->toPlainText();
        QCOMPARE(text, shown);
        for (const QString& markup : absent)
            QVERIFY2(!text.contains(markup), qPrintable(markup));
    }

    void problems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");

        QTest::newRow("missing") << u"missing"_s << u"файл не найден"_s;
        QTest::newRow("directory") << u"directory"_s << u"каталог"_s;
        QTest::newRow("binary, an old help format") << u"binary"_s << u"ни HTML, ни текстом"_s;
        QTest::newRow("dangling link") << u"link"_s << u"файл не найден"_s;
    }

    void problems()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // The kind "missing" creates nothing. The binary data is given with its length, 10,
        // because it contains zero bytes and would otherwise end at the first one. The link's
        // target does not exist, so it must be reported like a missing file.
        if (kind == u"directory"_s)
            QVERIFY(QDir().mkdir(u"09_help.HLP"_s));
        else if (kind == u"binary"_s)
            writeFile(u"09_help.HLP"_s, QByteArray("?_\x03\0\x10\0\0\0\xff\xff", 10));
        else if (kind == u"link"_s)
            QVERIFY(QFile::link(u"nowhere.HLP"_s, u"09_help.HLP"_s));

        HelpViewer viewer(HelpViewer::applicationHelpFile());
        viewer.showContents();
        // A problem is reported in the help window itself, so the window has to open even without
        // a usable file.
        QVERIFY(viewer.isVisible());
        const QString text = browserOf(viewer)->toPlainText();
        QVERIFY2(text.startsWith(u"Справка недоступна."_s), qPrintable(text));
        QVERIFY2(text.contains(QDir(m_dir->path()).filePath(u"09_help.HLP"_s)), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
    }

    // A desk started from the menu has no help file in its directory: it shows the installed one, and a help file
    // in the current directory still comes first.
    void installedHelp_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("shown");

        // The two files hold different texts, so the text shown tells which file was chosen.
        QTest::newRow("only installed") << false << true << u"установленная справка"_s;
        QTest::newRow("both") << true << true << u"справка каталога"_s;
        QTest::newRow("only local") << true << false << u"справка каталога"_s;
    }

    void installedHelp()
    {
        QFETCH(bool, local);
        QFETCH(bool, installed);
        QFETCH(QString, shown);
        QVERIFY(QDir().mkdir(u"share"_s));
        const QString installedFile = m_dir->filePath(u"share/09_help.HLP"_s);
        if (installed)
            writeFile(installedFile, u"<p>установленная справка</p>"_s.toUtf8());
        if (local)
            writeFile(u"09_help.HLP"_s, u"справка каталога"_s.toUtf8());

        HelpViewer viewer(HelpViewer::applicationHelpFile(), installedFile);
        viewer.showContents();
        QCOMPARE(browserOf(viewer)->toPlainText(), shown);
    }

    // The path looked for is the one in the current directory. The installed path has share/ in
    // the middle and so cannot satisfy the check by itself.
    void neitherHelpFile()
    {
        HelpViewer viewer(HelpViewer::applicationHelpFile(), m_dir->filePath(u"share/09_help.HLP"_s));
        viewer.showContents();
        const QString text = browserOf(viewer)->toPlainText();
        QVERIFY2(text.contains(QDir(m_dir->path()).filePath(u"09_help.HLP"_s)), qPrintable(text));
        QVERIFY2(text.contains(u"файл не найден"_s), qPrintable(text));
    }

    void reusedAndReloaded()
    {
        HelpViewer viewer(HelpViewer::applicationHelpFile());

        // The name is looked up in the directory that is current when help is asked for.
        QDir(m_dir->path()).mkdir(u"data"_s);
        writeFile(u"data/09_help.HLP"_s, "первая версия");
        QVERIFY(QDir::setCurrent(m_dir->filePath(u"data"_s)));
        viewer.showContents();
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QCOMPARE(browserOf(viewer)->toPlainText(), u"первая версия"_s);

        // Escape only hides the window; the same viewer object is shown again below.
        QTest::keyClick(&viewer, Qt::Key_Escape);
        QVERIFY(!viewer.isVisible());

        // The current directory is still data, so this overwrites the first version, and seeing
        // the new text proves that the file is read again. The 400 lines make the text taller than
        // the window.
        QByteArray longer = "вторая версия\n";
        for (int i = 0; i < 400; ++i)
            longer += "строка " + QByteArray::number(i) + '\n';
        writeFile(u"09_help.HLP"_s, longer);
        viewer.showContents();
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QVERIFY(browserOf(viewer)->toPlainText().startsWith(u"вторая версия"_s));

        // Asked again while scrolled down: back at the start of the help, in the same window.
        QScrollBar* bar = browserOf(viewer)->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Without this check a text that fits the window would leave the bar at 0 throughout, and
        // the comparison after the next call would prove nothing.
        QVERIFY(bar->value() > 0);
        viewer.showContents();
        QCOMPARE(bar->value(), 0);
        // topLevelWidgets() includes hidden windows, so a second viewer that was created but not
        // shown would be counted as well.
        int viewers = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            viewers += qobject_cast<HelpViewer*>(w) != nullptr;
        QCOMPARE(viewers, 1);
    }

    void linksStayInsideTheHelp()
    {
        // The 300 paragraphs push the link's target below the visible part, so following the link
        // has to move the scroll bar from 0.
        writeFile(u"09_help.HLP"_s,
            "<html><body><p><a href=\"#end\">вниз</a></p>" + QByteArray("<p>текст</p>").repeated(300)
                + "<h2 id=\"end\"><a name=\"end\"></a>Конец</h2></body></html>");
        HelpViewer viewer(HelpViewer::applicationHelpFile());
        viewer.showContents();
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QTextBrowser* browser = browserOf(viewer);
        QCOMPARE(browser->verticalScrollBar()->value(), 0);

        browser->setFocus();
        QTest::keyClick(browser, Qt::Key_Tab); // to the first link
        QTest::keyClick(browser, Qt::Key_Return); // follow it
        QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
        QVERIFY(browser->toPlainText().startsWith(u"вниз"_s)); // still the same document
    }

    void shippedHelp()
    {
        const QString shipped = qEnvironmentVariable("DIRDESK_SOURCE_DIR") + u"/resources/help/09_help.HLP"_s;
        QVERIFY2(QFile::copy(shipped, u"09_help.HLP"_s), qPrintable(shipped));
        HelpViewer viewer(HelpViewer::applicationHelpFile());
        viewer.showContents();
        const QString text = browserOf(viewer)->toPlainText();
        QVERIFY2(!text.startsWith(u"Справка недоступна."_s), qPrintable(text.left(200)));
        for (const QString& must :
            {u"Ctrl+F1"_s, u"F11"_s, u"Не давать"_s, u"Информации нет"_s, u"Завершение работы"_s, u"Амурск"_s})
            QVERIFY2(text.contains(must), qPrintable(must));
        // Tags can appear in the plain text only if the file was taken for plain text instead of
        // HTML.
        QVERIFY2(!text.contains(u"<p>"_s) && !text.contains(u"</"_s), "shown as markup, not as HTML");
        // Decoding puts this character in place of bytes it cannot convert, so finding it means
        // the file's encoding is broken.
        QVERIFY2(!text.contains(QChar::ReplacementCharacter), "not valid UTF-8");
    }

private:
    // Optional, so that each row can destroy its directory, files included, and the next can
    // create a new one.
    std::optional<QTemporaryDir> m_dir;
    QString m_previous;
};

// The viewer is a widget and needs a QApplication, which this macro creates.
QTEST_MAIN(HelpViewerTest)
#include "tst_help_viewer.moc"
