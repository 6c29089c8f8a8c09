#include "data/Logging.h"

#include "data/AliasConfig.h"
#include "data/IniFile.h"

namespace dirdesk {

// Warnings (a search that left its structures) are shown as before; debug and info only on request.
Q_LOGGING_CATEGORY(connectLog, "dirdesk.connect", QtWarningMsg)
Q_LOGGING_CATEGORY(searchLog, "dirdesk.search", QtWarningMsg)
Q_LOGGING_CATEGORY(tableCheckLog, "dirdesk.tablecheck", QtWarningMsg)
Q_LOGGING_CATEGORY(refreshLog, "dirdesk.refresh", QtWarningMsg)
Q_LOGGING_CATEGORY(windowsLog, "dirdesk.windows", QtWarningMsg)

QString diagnosticsFilterRules(const QString& iniValue)
{
    QStringList rules;
    for (const QString& rule : iniValue.split(u';', Qt::SkipEmptyParts)) {
        if (!rule.trimmed().isEmpty())
            rules << rule.trimmed();
    }
    return rules.join(u'\n');
}

void applyDiagnosticsSetting()
{
    const ConfigLocation location = findConfigFile();
    if (location.path.isEmpty())
        return;
    const IniFile ini = IniFile::load(location.path);
    const QString rules = diagnosticsFilterRules(ini.value(QStringLiteral("diagnostics"), QStringLiteral("rules")));
    // Rules set here rank below QT_LOGGING_RULES, so the variable keeps the last word.
    if (!rules.isEmpty())
        QLoggingCategory::setFilterRules(rules);
}

} // namespace dirdesk
