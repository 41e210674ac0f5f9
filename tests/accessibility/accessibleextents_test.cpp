// Logical places on the screen in device pixels and back, at the screen's device pixel ratio
// (the test runs at 1, 1.5 and 2).
#include "accessibility/accessibleextents.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace canterly;

class AccessibleExtentsTest : public QObject
{
    Q_OBJECT

private:
    static const QScreen* screen() { return QGuiApplication::primaryScreen(); }

private Q_SLOTS:
    // A window's place comes out as Qt gives it to the X server: its corner and its size each
    // scaled and rounded, so that the window's extents are its X geometry to the pixel.
    void aRectangleIsScaledAsQtPlacesAWindow_data()
    {
        QTest::addColumn<QRect>("logical");
        QTest::addColumn<QRect>("at1");
        QTest::addColumn<QRect>("at1_5");
        QTest::addColumn<QRect>("at2");
        QTest::newRow("the betting window")
            << QRect(157, 151, 349, 175) << QRect(157, 151, 349, 175) << QRect(236, 227, 524, 263)
            << QRect(314, 302, 698, 350);
        QTest::newRow("a pixel at the origin")
            << QRect(0, 0, 1, 1) << QRect(0, 0, 1, 1) << QRect(0, 0, 2, 2) << QRect(0, 0, 2, 2);
        QTest::newRow("no place") << QRect() << QRect() << QRect() << QRect();
    }
    void aRectangleIsScaledAsQtPlacesAWindow()
    {
        QFETCH(QRect, logical);
        QFETCH(QRect, at1);
        QFETCH(QRect, at1_5);
        QFETCH(QRect, at2);
        const qreal ratio = screen()->devicePixelRatio();
        QVERIFY(ratio == 1 || ratio == 1.5 || ratio == 2);
        QCOMPARE(deviceRect(logical, screen()), ratio == 1 ? at1 : ratio == 2 ? at2 : at1_5);
    }

    // The device pixel where a logical one is drawn maps back to it, so that the character
    // that a text box reports at a point is the one whose box holds the point. (The far edge
    // of a rectangle may round a pixel out at 1.5: sizes are rounded on their own.)
    void aPixelsPlaceMapsBackToIt()
    {
        for (int y = 151; y < 168; ++y)
            for (int x = 157; x < 192; ++x) {
                const QPoint device = deviceRect(QRect(x, y, 1, 1), screen()).topLeft();
                QCOMPARE(logicalPoint(device, screen()), QPoint(x, y));
            }
    }

    // The program scales the places only where Qt's bridge does not: never both.
    void placesAreScaledOnlyWhereQtLeavesThemLogical_data()
    {
        QTest::addColumn<QString>("qt");
        QTest::addColumn<bool>("logical");
        QTest::newRow("Debian 12's") << QStringLiteral("6.4.2") << true;
        QTest::newRow("Debian 13's") << QStringLiteral("6.8.2") << true;
        QTest::newRow("unstable's") << QStringLiteral("6.11.2") << true;
        QTest::newRow("a later patch release") << QStringLiteral("6.11.9") << true;
        QTest::newRow("a Qt not measured") << QStringLiteral("6.12.0") << false;
        QTest::newRow("Qt 7") << QStringLiteral("7.0.0") << false;
    }

    void placesAreScaledOnlyWhereQtLeavesThemLogical()
    {
        QFETCH(QString, qt);
        QFETCH(bool, logical);
        QCOMPARE(qtBridgeGivesLogicalPixels(QVersionNumber::fromString(qt)), logical);
    }

    void withoutAScreenNothingChanges()
    {
        QCOMPARE(deviceRect(QRect(1, 2, 3, 4), nullptr), QRect(1, 2, 3, 4));
        QCOMPARE(logicalPoint(QPoint(5, 6), nullptr), QPoint(5, 6));
    }
};

QTEST_MAIN(AccessibleExtentsTest)
#include "accessibleextents_test.moc"
