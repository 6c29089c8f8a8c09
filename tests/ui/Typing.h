#pragma once
// Typing as an operator does, for widget tests.

#include <QTest>
#include <QWidget>

namespace dirdesk::test {

// Types text into w one character at a time (QTest's string typing stops at non-ASCII text).
inline void typeText(QWidget* w, const QString& text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
}

} // namespace dirdesk::test
