#pragma once
// The operator's help: a window of our own that shows the application's help file, HTML or plain text, and
// says in plain words inside the window when the file cannot be shown.

#include <QString>
#include <QWidget>

class QTextBrowser;
class QUrl;

namespace dirdesk {

class HelpViewer : public QWidget {
    Q_OBJECT

public:
    // "09_help.HLP": the help file the application names at start-up, relative to the current directory.
    static QString applicationHelpFile();
    // The help installed with the program, for a desk started where there is no help file (from the menu).
    static QString installedHelpFile();

    // helpFile may be relative; it is resolved against the current directory each time help is asked for.
    // When it does not exist then, fallbackFile is shown instead, if it exists.
    explicit HelpViewer(QString helpFile, QString fallbackFile = QString(), QWidget* parent = nullptr);

    const QString& helpFile() const { return m_helpFile; }

    // Reads the help file afresh, shows it from its beginning and brings the viewer to the front. Never
    // throws: a file that cannot be shown is reported in the viewer.
    void showContents();

private:
    void load();
    void showProblem(const QString& path, const QString& reason);
    void followLink(const QUrl& url);

    QString m_helpFile;
    QString m_fallbackFile;
    QString m_shownFile;
    QTextBrowser* m_browser;
};

} // namespace dirdesk
