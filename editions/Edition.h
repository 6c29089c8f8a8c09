#pragma once
// What differs between the two builds of the desk. Everything else is shared; code asks this value instead of
// testing which edition it is.

#include <QString>
#include <QStringList>

#include <variant>

namespace dirdesk {

enum class EditionId { A, B };

// Which of the two directory windows a rule is applied for.
enum class DirectoryWindow { Persons, Enterprise };

// How the dots typed into a free-text field become a LIKE pattern.
enum class PatternVariant {
    SingleDot, // one leading dot and one trailing dot are special
    RepeatedDot, // any run of leading or trailing dots is special
};

// Edition A: a settlement text that starts with one of the prefixes is cut down to that prefix.
struct PrefixTruncation {
    QStringList prefixes; // compared with the upper-cased start of the text
    QString enterpriseHead; // put in front in the enterprise window
    QString tail; // put after the kept prefix
};

// Edition B: two abbreviations are expanded and every settlement text becomes a contains match.
struct ExpansionAndContains {
    QString shortForm; // the whole text, upper-cased, equals this ...
    QString shortExpansion; // ... and becomes this
    QString prefix; // the upper-cased start of the text equals this ...
    QString prefixExpansion; // ... and the text becomes this
    QString lead; // always put in front
};

using SettlementShortcutRules = std::variant<PrefixTruncation, ExpansionAndContains>;

// A window's place on the screen when it is not maximized, frame included.
struct WindowPlace {
    int left;
    int top;
    int width;
    int height;
};

struct Edition {
    EditionId id;
    QString name; // "A" or "B"
    SettlementShortcutRules settlementShortcuts;
    PatternVariant personsPatterns;
    PatternVariant enterprisePatterns;
    bool startupTableCheck; // compare the table files with the update server while starting
    int layoutColumn; // which column of the window layout tables this edition uses
    WindowPlace personsWindow;
    WindowPlace enterpriseWindow;

    PatternVariant patternsFor(DirectoryWindow window) const
    {
        return window == DirectoryWindow::Persons ? personsPatterns : enterprisePatterns;
    }

    const WindowPlace& windowPlace(DirectoryWindow window) const
    {
        return window == DirectoryWindow::Persons ? personsWindow : enterpriseWindow;
    }

    static const Edition& a();
    static const Edition& b();
    static const Edition& byId(EditionId id);
    // "a"/"A"/"b"/"B"; nullptr for anything else
    static const Edition* byName(const QString& name);
};

} // namespace dirdesk
