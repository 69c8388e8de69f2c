#include "block_scale.h"
#include "window_placement.h"

#include <QTest>

// How the block scales with the window, and where a window opens on screens of every size.
class TestWindowSize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blockScaleFollowsTheClientArea_data();
    void blockScaleFollowsTheClientArea();
    void windowFitsTheFreeArea_data();
    void windowFitsTheFreeArea();
};

void TestWindowSize::blockScaleFollowsTheClientArea_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<qreal>("devicePixelRatio");
    QTest::addColumn<qreal>("scale");
    // The winner's 36 pt font, 48 device pixels at 96 dpi and scale 1.
    QTest::addColumn<int>("winnerPixels");

    QTest::newRow("design size") << QSize(1080, 720) << 1.0 << 1.0 << 48;
    QTest::newRow("one pixel narrower: a step down") << QSize(1079, 720) << 1.0 << 47 / 48.0 << 47;
    QTest::newRow("laptop 1366x768") << QSize(1366, 768) << 1.0 << 51 / 48.0 << 51;
    QTest::newRow("full HD") << QSize(1920, 1080) << 1.0 << 1.5 << 72;
    QTest::newRow("4K") << QSize(3840, 2160) << 1.0 << 3.0 << 144;
    QTest::newRow("8K, no upper limit") << QSize(7680, 4320) << 1.0 << 6.0 << 288;
    QTest::newRow("wide and low") << QSize(3000, 720) << 1.0 << 1.0 << 48;
    QTest::newRow("narrow and tall") << QSize(1080, 3000) << 1.0 << 1.0 << 48;
    QTest::newRow("the floor") << QSize(540, 360) << 1.0 << 0.5 << 24;
    QTest::newRow("below the floor") << QSize(300, 200) << 1.0 << 0.5 << 24;
    QTest::newRow("zero size") << QSize(0, 0) << 1.0 << 0.5 << 24;
    // At a scale factor the font has more device pixels, and the steps are finer.
    QTest::newRow("125%, 1366x768 screen") << QSize(1092, 614) << 1.25 << 51 / 60.0 << 51;
    QTest::newRow("125%, design size") << QSize(1080, 720) << 1.25 << 1.0 << 60;
    QTest::newRow("150%, 1920x1080 screen") << QSize(1280, 720) << 1.5 << 1.0 << 72;
    QTest::newRow("200%, 4K screen") << QSize(1920, 1080) << 2.0 << 1.5 << 144;
}

void TestWindowSize::blockScaleFollowsTheClientArea()
{
    QFETCH(QSize, client);
    QFETCH(qreal, devicePixelRatio);
    QFETCH(qreal, scale);
    QFETCH(int, winnerPixels);

    const qreal winnerPixelsAtOne = 48 * devicePixelRatio;
    const qreal actual = blockScale(client, winnerPixelsAtOne);
    QCOMPARE(actual, scale);
    QCOMPARE(actual * winnerPixelsAtOne, qreal(winnerPixels));
    // The block never outgrows the window, down to the floor.
    if (actual > minimumBlockScale) {
        QVERIFY(actual * designClientSize.width() <= client.width());
        QVERIFY(actual * designClientSize.height() <= client.height());
    }
}

void TestWindowSize::windowFitsTheFreeArea_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<WindowPlacer>("placer");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("position"); // (-1, -1): the window manager places it

    const QPoint anywhere(-1, -1);
    const WindowPlacer manager = WindowPlacer::WindowManager;
    const QMargins titleBar(1, 22, 1, 1);
    QTest::newRow("full HD with a taskbar")
        << QRect(0, 0, 1920, 1040) << titleBar << manager << QSize(1080, 720) << anywhere;
    QTest::newRow("just room for the frame")
        << QRect(0, 0, 1082, 743) << titleBar << manager << QSize(1080, 720) << anywhere;
    QTest::newRow("one pixel short")
        << QRect(0, 0, 1082, 742) << titleBar << manager << QSize(1078, 719) << QPoint(2, 22);
    // 1366x768 at 125%: 1092x614 logical pixels.
    QTest::newRow("laptop at 125%")
        << QRect(0, 0, 1092, 614) << titleBar << manager << QSize(886, 591) << QPoint(103, 22);
    QTest::newRow("1280x720 with a panel above") << QRect(0, 30, 1280, 690) << QMargins(4, 28, 4, 4)
                                                 << manager << QSize(987, 658) << QPoint(146, 58);
    QTest::newRow("1024x600 netbook")
        << QRect(0, 0, 1024, 600) << titleBar << manager << QSize(865, 577) << QPoint(79, 22);
    QTest::newRow("second screen to the right")
        << QRect(1920, 0, 1280, 680) << titleBar << manager << QSize(985, 657) << QPoint(2067, 22);
    QTest::newRow("no frame known yet")
        << QRect(0, 0, 1092, 614) << QMargins() << manager << QSize(921, 614) << QPoint(85, 0);
    // Smaller than the smallest window: the top with its title bar stays on the screen.
    QTest::newRow("tiny screen") << QRect(0, 0, 600, 380) << QMargins(0, 30, 0, 0) << manager
                                 << QSize(540, 360) << QPoint(30, 30);
    // Windows leaves a window where Qt centred its first size: the program centres its own.
    QTest::newRow("full HD with a taskbar, on Windows")
        << QRect(0, 0, 1920, 1040) << titleBar << WindowPlacer::Program << QSize(1080, 720)
        << QPoint(420, 170);
    QTest::newRow("just room for the frame, on Windows")
        << QRect(0, 0, 1082, 743) << titleBar << WindowPlacer::Program << QSize(1080, 720)
        << QPoint(1, 22);
    QTest::newRow("laptop at 125%, on Windows")
        << QRect(0, 0, 1092, 614) << titleBar << WindowPlacer::Program << QSize(886, 591)
        << QPoint(103, 22);
}

void TestWindowSize::windowFitsTheFreeArea()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(WindowPlacer, placer);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);

    const WindowPlacement placement = placeWindow(available, frame, placer);
    QCOMPARE(placement.size, size);
    QCOMPARE(placement.position.value_or(QPoint(-1, -1)), position);
    if (placement.position && size != minimumClientSize) {
        const QRect framed = QRect(*placement.position, size).marginsAdded(frame);
        QVERIFY(available.contains(framed));
        // Centred, to within the pixel that an odd difference leaves.
        QVERIFY(qAbs(framed.center().x() - available.center().x()) <= 1);
        // The same shape as the design size.
        QVERIFY(qAbs(size.width() * 2 - size.height() * 3) <= 3);
    }
}

QTEST_APPLESS_MAIN(TestWindowSize)
#include "tst_window_size.moc"
