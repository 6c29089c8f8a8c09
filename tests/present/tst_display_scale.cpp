// The factor the windows are drawn at: from the screen's size, or fixed by the INI file's [display] scale=.

#include "data/Error.h"
#include "present/DisplayScale.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace dirdesk;

// Covers the factor's whole path: computed from the screen or parsed from the setting, loaded from
// the INI file, then applied to lengths and type sizes.
class DisplayScaleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fromScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("factor");
        QTest::newRow("1024x768: the layout as it is") << 1024 << 768 << 1.0;
        // The smaller of width/1024 and height/768 wins: 1280/1024 is 1.25 and 1024/768 is about
        // 1.33. The larger one would push the window off the screen.
        QTest::newRow("1280x1024: the width decides") << 1280 << 1024 << 1.25;
        // 1920/1024 is 1.875, but 1080/768 is only 1.40625.
        QTest::newRow("1920x1080: the height decides") << 1920 << 1080 << 1.40625;
        QTest::newRow("2560x1440") << 2560 << 1440 << 1.875;
        // 800/1024 is about 0.78, and the automatic factor is held at 1.
        QTest::newRow("800x600: never smaller") << 800 << 600 << 1.0;
        QTest::newRow("1366x768: no taller than the layout") << 1366 << 768 << 1.0;
    }

    void fromScreen()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, factor);
        QCOMPARE(scaleForScreen(width, height), factor);
        // No fixed factor means automatic, so the result must equal the one computed from the
        // screen.
        QCOMPARE(displayScale(std::nullopt, width, height).factor, factor);
        // A fixed factor holds on every screen.
        QCOMPARE(displayScale(1.1, width, height).factor, 1.1);
    }

    void setting_data()
    {
        QTest::addColumn<QString>("value");
        // Both markers lie outside the accepted range, which runs from 0.5 to 4, so they cannot be
        // mistaken for a factor.
        QTest::addColumn<double>("factor"); // 0: automatic; -1: refused
        QTest::newRow("auto") << u"auto"_s << 0.0;
        QTest::newRow("Auto, blanks") << u" Auto "_s << 0.0;
        QTest::newRow("absent") << QString() << 0.0;
        QTest::newRow("1.0") << u"1.0"_s << 1.0;
        QTest::newRow("1.25") << u"1.25"_s << 1.25;
        QTest::newRow("decimal comma") << u"1,5"_s << 1.5;
        QTest::newRow("smallest") << u"0.5"_s << 0.5;
        QTest::newRow("largest") << u"4"_s << 4.0;
        QTest::newRow("too small") << u"0.3"_s << -1.0;
        QTest::newRow("too large") << u"5"_s << -1.0;
        // A typed 0 is refused; it does not mean automatic, although this table marks automatic
        // with 0.
        QTest::newRow("zero") << u"0"_s << -1.0;
        QTest::newRow("words") << u"large"_s << -1.0;
        QTest::newRow("percent") << u"125%"_s << -1.0;
        QTest::newRow("not a number") << u"nan"_s << -1.0;
    }

    void setting()
    {
        QFETCH(QString, value);
        QFETCH(double, factor);
        const QString file = u"/etc/xdg/dirdesk/dirdesk.conf"_s;
        if (factor < 0) {
            // Caught by hand because the text matters too: it must name the file, the section and
            // the refused value, so that the user can find the entry.
            try {
                parseScaleSetting(value, file);
                QFAIL("accepted");
            } catch (const Error& error) {
                QVERIFY2(error.text().contains(file) && error.text().contains(u"[display]"_s)
                        && error.text().contains(value.trimmed()),
                    qPrintable(error.text()));
            }
            return;
        }
        const std::optional<double> parsed = parseScaleSetting(value, file);
        if (factor == 0)
            QVERIFY(!parsed.has_value());
        else
            QCOMPARE(parsed, std::optional<double>(factor));
    }

    // The setting is read from the desk's INI file, beside the alias.
    void fromIniFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"dirdesk.conf"_s);
        const QByteArray previous = qgetenv("DIRDESK_CONFIG");
        qputenv("DIRDESK_CONFIG", path.toLocal8Bit());
        // Replaces the whole file each time. The QFile closes at the end of the lambda, so the
        // text is on disk before the setting is loaded.
        const auto write = [&](const QByteArray& text) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        write("[firms1]\ndriver=sqlite\npath=.\n\n[display]\nscale=1.25\n");
        QCOMPARE(loadScaleSetting(), std::optional<double>(1.25));
        // Without a [display] section the setting is absent, which means automatic and not an
        // error.
        write("[firms1]\ndriver=sqlite\npath=.\n");
        QCOMPARE(loadScaleSetting(), std::nullopt);
        // A bad value is not quietly taken as automatic; the error reaches the caller of
        // loadScaleSetting().
        write("[display]\nscale=gross\n");
        QVERIFY_THROWS_EXCEPTION(Error, loadScaleSetting());
        qputenv("DIRDESK_CONFIG", previous);
    }

    void scaledLengths()
    {
        const DisplayScale scale {1.25};
        QCOMPARE(scale(13), 16);
        QCOMPARE(scale(-20), -25);
        // 6 × 1.25 is 7.5 and becomes 8; -26 × 1.25 is -32.5 and becomes -33. A cast to int would
        // give 7 and -32.
        QCOMPARE(scale(6), 8); // halves away from zero, as the places are rounded
        QCOMPARE(scale(-26), -33);
        QCOMPARE(DisplayScale {}(1004), 1004);
        // Type is rounded down: 21 px at 1.40625 is 29.5, and 30 would outgrow a caption's place.
        QCOMPARE(DisplayScale {1.40625}.font(-21), -29);
        // 15 × 1.25 is 18.75 and becomes 18. For negative sizes, rounding down means towards zero,
        // so the type gets smaller and not larger.
        QCOMPARE(DisplayScale {1.25}.font(15), 18);
        QCOMPARE(DisplayScale {}.font(-25), -25);
    }
};

QTEST_GUILESS_MAIN(DisplayScaleTest)
#include "tst_display_scale.moc"
