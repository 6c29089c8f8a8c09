#include "input/HelpViewer.h"

#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace dirdesk {

namespace {

// Larger than any help text; reading more would only tie up the desk.
constexpr qint64 kMaxHelpSize = 16 * 1024 * 1024;

bool looksLikeHtml(const QFileInfo& info, const QString& text)
{
    const QString suffix = info.suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm") || Qt::mightBeRichText(text);
}

// A binary file (an old help format, say) has NUL bytes early on; no text or HTML file has.
bool looksBinary(const QByteArray& data)
{
    return data.left(4096).contains('\0');
}

QString decode(const QByteArray& data, bool asHtml)
{
    // HTML says its own encoding (byte order mark or meta charset); text is UTF-8 unless it has a mark.
    QStringDecoder decoder = asHtml
        ? QStringDecoder::decoderForHtml(data)
        : QStringDecoder(QStringConverter::encodingForData(data).value_or(QStringConverter::Utf8));
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringConverter::Utf8);
    return decoder.decode(data);
}

} // namespace

QString HelpViewer::applicationHelpFile()
{
    return QStringLiteral("09_help.HLP");
}

QString HelpViewer::installedHelpFile()
{
    return QStringLiteral(DIRDESK_INSTALLED_HELP);
}

HelpViewer::HelpViewer(QString helpFile, QString fallbackFile, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_helpFile(std::move(helpFile)),
      m_fallbackFile(std::move(fallbackFile)),
      m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Рекомендации"));
    // An open help window must neither keep the program alive nor end it when it is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(820, 640);

    m_browser->setObjectName(QStringLiteral("HelpText"));
    // Links are followed by us: within the help only, never out to other files or programs.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::followLink);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);

    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void HelpViewer::showContents()
{
    load();
    m_browser->moveCursor(QTextCursor::Start);
    m_browser->verticalScrollBar()->setValue(0);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void HelpViewer::load()
{
    QFileInfo info(m_helpFile);
    if (!info.exists() && !m_fallbackFile.isEmpty() && QFileInfo::exists(m_fallbackFile))
        info = QFileInfo(m_fallbackFile);
    m_shownFile = info.absoluteFilePath();
    const QString path = info.absoluteFilePath();
    if (!info.exists())
        return showProblem(path, QStringLiteral("файл не найден"));
    if (info.isDir())
        return showProblem(path, QStringLiteral("под этим именем находится каталог, а не файл"));
    if (!info.isFile())
        return showProblem(path, QStringLiteral("это не обычный файл"));
    if (!info.isReadable())
        return showProblem(path, QStringLiteral("нет прав на чтение файла"));
    if (info.size() > kMaxHelpSize)
        return showProblem(path, QStringLiteral("файл слишком велик для справки"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return showProblem(path, QStringLiteral("файл не открывается для чтения"));
    const QByteArray data = file.read(kMaxHelpSize + 1);
    if (file.error() != QFileDevice::NoError)
        return showProblem(path, QStringLiteral("ошибка при чтении файла"));
    if (looksBinary(data))
        return showProblem(path,
            QStringLiteral("файл не является ни HTML, ни текстом (возможно, это справка "
                           "старого формата)"));

    const QString asText = decode(data, false);
    m_browser->setSearchPaths({info.absolutePath()});
    if (looksLikeHtml(info, asText)) {
        m_browser->document()->setBaseUrl(QUrl::fromLocalFile(path));
        m_browser->setHtml(decode(data, true));
    } else {
        m_browser->setPlainText(asText);
    }
}

void HelpViewer::showProblem(const QString& path, const QString& reason)
{
    m_browser->setPlainText(
        QStringLiteral("Справка недоступна.\n\nНе удалось показать файл справки «%1»: %2.").arg(path, reason));
}

void HelpViewer::followLink(const QUrl& url)
{
    // Only jumps inside the shown help: "#keys", or the help file itself with an anchor.
    const bool sameFile
        = url.isRelative() ? url.path().isEmpty() : url.isLocalFile() && url.toLocalFile() == m_shownFile;
    if (sameFile && url.hasFragment())
        m_browser->scrollToAnchor(url.fragment());
}

} // namespace dirdesk
