/*
 * Checks the frameless skinned dialog: skinLayout, which places the frame pieces for a window
 * size; skin::panelColor, which maps panel object names to greys; and SkinnedDialog's createFrame,
 * DrawSkin, resize handling, close picture and dragging. The geometry tests pin skinLayout to
 * fixed rectangles. The widget tests then check that DrawSkin puts each named QLabel at the
 * rectangle skinLayout gives for the same size. DrawSkin works on child controls found by object
 * name: it lays out only the pieces present, keeps pixmaps already set and colours panels by name.
 */
#include "ui/Pictures.h"
#include "ui/SkinGeometry.h"
#include "ui/SkinnedDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace brenzola;

namespace {

// The rectangle the layout gives a control, by the control's name.
QRect layoutRect(const SkinLayout &layout, const QString &name)
{
    // Maps each control's object name to the matching SkinLayout field; imgIcon and the help label
    // are absent because their positions are points, not rectangles.
    const std::pair<const char *, QRect> rects[] = {
        {"imgTopLeft", layout.topLeft},       {"imgTop", layout.top},         {"imgTopRight", layout.topRight},
        {"imgLeft", layout.left},             {"imgRight", layout.right},     {"imgBottomLeft", layout.bottomLeft},
        {"imgBottom", layout.bottom},         {"imgBottomRight", layout.bottomRight}, {"imgMinimize", layout.minimize},
        {"imgMaximize", layout.maximize},     {"imgClose", layout.close},     {"lblIntestazioneFinestra", layout.title},
    };
    for (const auto &[key, rect] : rects) {
        if (name == QLatin1String(key))
            return rect;
    }
    // An unknown name gives a null QRect, which none of the expected rectangles equals, so a
    // misspelt row fails.
    return {};
}

QColor background(const QWidget *widget)
{
    // Reads the palette's Window role, which is where the tests expect DrawSkin's colours.
    return widget->palette().color(QPalette::Window);
}

QPixmap solidPixmap(const QColor &colour)
{
    // A 4 × 4 filled pixmap; its cacheKey identifies it when checking that a pixmap set before
    // DrawSkin is kept.
    QPixmap pixmap(4, 4);
    pixmap.fill(colour);
    return pixmap;
}

} // namespace

class TestSkin : public QObject {
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void geometryOfAWindowSmallerThanItsFrame();
    void panelColours_data();
    void panelColours();

    void createFrameMakesTheStandardControls();
    void drawSkinLaysOutWhatIsThere();
    void framePictureAlreadySetIsKept();
    void panelsAreColouredAndLieUnderTheControls();
    void resizingLaysTheFrameOutAgain();
    void closePictureCancels_data();
    void closePictureCancels();
    void draggingMovesTheWindow_data();
    void draggingMovesTheWindow();
};

void TestSkin::geometry_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("rect");

    // At 400 × 300 the top edge starts at 24, one pixel over the 25-wide corner, and is 400 − 24 −
    // 141 = 235 wide, so it ends where top-right begins (259). The left edge is 300 − 24 − 5 = 271
    // high. The bottom edge is 400 − 24 − 145 = 231 wide. Close sits at 400 − 27 = 373, and
    // minimise and maximise overlap by one pixel (337 + 17 = 354).
    const QSize login(400, 300);
    QTest::newRow("400x300 top-left") << login << "imgTopLeft" << QRect(0, 0, 25, 25);
    QTest::newRow("400x300 top") << login << "imgTop" << QRect(24, 0, 235, 25);
    QTest::newRow("400x300 top-right") << login << "imgTopRight" << QRect(259, 0, 141, 25);
    QTest::newRow("400x300 left") << login << "imgLeft" << QRect(0, 24, 5, 271);
    QTest::newRow("400x300 right") << login << "imgRight" << QRect(395, 24, 5, 271);
    QTest::newRow("400x300 bottom-left") << login << "imgBottomLeft" << QRect(0, 295, 25, 5);
    QTest::newRow("400x300 bottom") << login << "imgBottom" << QRect(24, 295, 231, 5);
    QTest::newRow("400x300 bottom-right") << login << "imgBottomRight" << QRect(255, 295, 145, 5);
    QTest::newRow("400x300 minimise") << login << "imgMinimize" << QRect(337, 4, 17, 17);
    QTest::newRow("400x300 maximise") << login << "imgMaximize" << QRect(353, 4, 17, 17);
    QTest::newRow("400x300 close") << login << "imgClose" << QRect(373, 4, 17, 17);

    // The same rules at 617 wide: top 617 − 24 − 141 = 452, right edge at 617 − 5 = 612, close at
    // 617 − 27 = 590.
    const QSize item(617, 512);
    QTest::newRow("617x512 top") << item << "imgTop" << QRect(24, 0, 452, 25);
    QTest::newRow("617x512 top-right") << item << "imgTopRight" << QRect(476, 0, 141, 25);
    QTest::newRow("617x512 left") << item << "imgLeft" << QRect(0, 24, 5, 483);
    QTest::newRow("617x512 right") << item << "imgRight" << QRect(612, 24, 5, 483);
    QTest::newRow("617x512 bottom-right") << item << "imgBottomRight" << QRect(472, 507, 145, 5);
    QTest::newRow("617x512 close") << item << "imgClose" << QRect(590, 4, 17, 17);
}

void TestSkin::geometry()
{
    QFETCH(QSize, window);
    QFETCH(QString, control);
    QFETCH(QRect, rect);
    QCOMPARE(layoutRect(skinLayout(window), control), rect);
}

void TestSkin::geometryOfAWindowSmallerThanItsFrame()
{
    // The window is smaller than its corners: 100 − 24 − 141 and 20 − 24 − 5 are negative, so
    // those widths and heights become 0.
    const SkinLayout layout = skinLayout(QSize(100, 20));
    QCOMPARE(layout.top.width(), 0);
    QCOMPARE(layout.bottom.width(), 0);
    QCOMPARE(layout.left.height(), 0);
    // The top-right corner stays 141 wide and is pushed off the left side: x = 100 − 141 = −41.
    QCOMPARE(layout.topRight, QRect(-41, 0, 141, 25));   // the corners keep their size

    const SkinLayout usual = skinLayout(QSize(400, 300));
    // The icon and help positions are points, checked here at the usual 400 × 300 size.
    QCOMPARE(usual.icon, QPoint(4, 4));
    QCOMPARE(usual.help, QPoint(298, 4));
}

void TestSkin::panelColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("grey");
    QTest::newRow("background") << "shpBackground" << 224;
    QTest::newRow("section title") << "shpTitoloSezione" << 105;
    QTest::newRow("label") << "shpLabel" << 245;
    QTest::newRow("text") << "shpText" << 255;
    QTest::newRow("button") << "shpButton" << 192;
    // A check box name that gets the same grey as the background panel.
    QTest::newRow("print check") << "chkStampa" << 224;
    // A name outside the map gets no colour at all; −1 marks that.
    QTest::newRow("anything else") << "shpOther" << -1;
}

void TestSkin::panelColours()
{
    QFETCH(QString, name);
    QFETCH(int, grey);
    const std::optional<QColor> colour = skin::panelColor(name);
    // A colour exists exactly for the rows with a grey of 0 or more.
    QCOMPARE(colour.has_value(), grey >= 0);
    if (colour)
        QCOMPARE(*colour, QColor(grey, grey, grey));
}

void TestSkin::createFrameMakesTheStandardControls()
{
    SkinnedDialog dialog;
    // createFrame makes every frame piece as a named QLabel and sets the title text.
    dialog.createFrame(QStringLiteral("Login Utente"));
    for (const char *name : {"imgTopLeft", "imgTop", "imgTopRight", "imgLeft", "imgRight", "imgBottomLeft", "imgBottom",
                             "imgBottomRight", "imgIcon", "imgMinimize", "imgMaximize", "imgClose"})
        QVERIFY2(dialog.findChild<QLabel *>(QString::fromLatin1(name)), name);
    QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("Login Utente"));
    // The close picture carries the customPointer property set to true.
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("imgClose"))->property("customPointer").toBool());
    // The skinned dialog is frameless and modal.
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.isModal());

    // The icon picture is loaded at 16 × 16.
    dialog.setIconPicture(134);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("imgIcon"))->pixmap().size(), QSize(16, 16));
}

void TestSkin::drawSkinLaysOutWhatIsThere()
{
    SkinnedDialog dialog;
    // Sized before DrawSkin, which lays out for the current size.
    dialog.resize(400, 300);
    // Only some of the frame: no top edge, no bottom, no caption buttons but the close one.
    for (const char *name : {"imgTopLeft", "imgTopRight", "imgLeft", "imgRight", "imgClose"}) {
        auto *label = new QLabel(&dialog);
        label->setObjectName(QString::fromLatin1(name));
    }
    // lblAiuto is moved to the layout's help point and keeps its own 40 × 14 size.
    auto *help = new QLabel(QStringLiteral("Aiuto?"), &dialog);
    help->setObjectName(QStringLiteral("lblAiuto"));
    help->resize(40, 14);

    dialog.DrawSkin();

    const SkinLayout layout = skinLayout(QSize(400, 300));
    // Each piece present gets its layout rectangle and a picture.
    for (const char *name : {"imgTopLeft", "imgTopRight", "imgLeft", "imgRight", "imgClose"}) {
        const auto *label = dialog.findChild<QLabel *>(QString::fromLatin1(name));
        QCOMPARE(label->geometry(), layoutRect(layout, QString::fromLatin1(name)));
        QVERIFY2(!label->pixmap().isNull(), name);
    }
    QCOMPARE(help->geometry(), QRect(QPoint(298, 4), QSize(40, 14)));
    // The pictures match the pieces' sizes: 141 × 25 for the top-right corner, 17 × 17 for close.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("imgTopRight"))->pixmap().size(), QSize(141, 25));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("imgClose"))->pixmap().size(), QSize(17, 17));
    // DrawSkin creates no piece that was not already there.
    QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("imgTop")));
    // The busy pointer went away with the drawing.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestSkin::framePictureAlreadySetIsKept()
{
    SkinnedDialog dialog;
    dialog.createFrame(QStringLiteral("Proprietà Listino"));
    dialog.resize(400, 300);
    const QPixmap own = solidPixmap(Qt::red);
    auto *top = dialog.findChild<QLabel *>(QStringLiteral("imgTop"));
    auto *close = dialog.findChild<QLabel *>(QStringLiteral("imgClose"));
    // Pixmaps set before DrawSkin.
    top->setPixmap(own);
    close->setPixmap(own);

    dialog.DrawSkin();

    // Same cacheKey: DrawSkin left these pixmaps alone instead of loading its own.
    QCOMPARE(top->pixmap().cacheKey(), own.cacheKey());
    QCOMPARE(close->pixmap().cacheKey(), own.cacheKey());
    // The kept pixmap does not stop the piece from being placed.
    QCOMPARE(top->geometry(), QRect(24, 0, 235, 25));   // placed all the same
    // The top-left corner had no pixmap, so it gets resource picture 101 as a bitmap; the pictures
    // are compared by their pixels.
    const QPixmap ownCorner = cLoadResPicture::LoadResPicture(101, PictureKind::Bitmap);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("imgTopLeft"))->pixmap().toImage(), ownCorner.toImage());
}

void TestSkin::panelsAreColouredAndLieUnderTheControls()
{
    SkinnedDialog dialog;
    dialog.resize(400, 300);
    // The field is created before any panel.
    auto *field = new QLineEdit(&dialog);
    field->setGeometry(20, 60, 200, 20);
    auto *firstBackground = new QFrame(&dialog);
    firstBackground->setObjectName(QStringLiteral("shpBackground"));
    firstBackground->setGeometry(10, 50, 380, 100);
    // Two panels share one name; both must be coloured, not only the first that findChild would
    // return.
    auto *secondBackground = new QFrame(&dialog);
    secondBackground->setObjectName(QStringLiteral("shpBackground"));
    secondBackground->setGeometry(10, 160, 380, 100);
    auto *label = new QWidget(&dialog);
    label->setObjectName(QStringLiteral("shpLabel"));
    label->setGeometry(15, 55, 100, 20);
    // A check box named like a panel is coloured too.
    auto *print = new QCheckBox(QStringLiteral("Stampa"), &dialog);
    print->setObjectName(QStringLiteral("chkStampa"));

    dialog.DrawSkin();

    // The dialog itself is painted white and fills its background.
    QCOMPARE(background(&dialog), QColor(Qt::white));
    QVERIFY(dialog.autoFillBackground());
    for (QWidget *panel : {static_cast<QWidget *>(firstBackground), static_cast<QWidget *>(secondBackground)}) {
        QCOMPARE(background(panel), QColor(224, 224, 224));
        QVERIFY(panel->autoFillBackground());
    }
    QCOMPARE(background(label), QColor(245, 245, 245));
    QCOMPARE(background(print), QColor(224, 224, 224));

    // Stacking: the background panels at the bottom, the label panel above them, and the
    // field, made before any panel, above all of them.
    const QObjectList order = dialog.children();
    // A widget's children list follows its stacking order, lowest first, so indexes compare
    // stacking.
    const auto at = [&order](QObject *child) { return order.indexOf(child); };
    QVERIFY(at(firstBackground) < at(label));
    QVERIFY(at(secondBackground) < at(label));
    // The field stays above the panels even though it was created first.
    QVERIFY(at(label) < at(field));
}

void TestSkin::resizingLaysTheFrameOutAgain()
{
    SkinnedDialog dialog;
    dialog.createFrame(QStringLiteral("Apri Listini"));
    dialog.resize(400, 300);
    dialog.DrawSkin();
    // Shown before the second resize, so the resize event arrives at once and the frame is laid
    // out again immediately.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(500, 420);
    // At 500 × 420: top-right at 500 − 141 = 359; bottom at y 420 − 5 = 415, 500 − 24 − 145 = 331
    // wide; close at 500 − 27 = 473.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("imgTopRight"))->geometry(), QRect(359, 0, 141, 25));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("imgBottom"))->geometry(), QRect(24, 415, 331, 5));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("imgClose"))->geometry(), QRect(473, 4, 17, 17));
}

void TestSkin::closePictureCancels_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("cancels");
    QTest::newRow("left button") << Qt::LeftButton << true;
    // Only the left button cancels.
    QTest::newRow("right button") << Qt::RightButton << false;
}

void TestSkin::closePictureCancels()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, cancels);
    SkinnedDialog dialog;
    dialog.createFrame(QStringLiteral("Login Utente"));
    dialog.resize(400, 300);
    dialog.DrawSkin();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy rejected(&dialog, &QDialog::rejected);

    // (8, 8) lies inside the 17 × 17 close picture.
    QTest::mouseClick(dialog.findChild<QLabel *>(QStringLiteral("imgClose")), button, {}, QPoint(8, 8));

    QCOMPARE(rejected.size(), cancels ? 1 : 0);
    // A rejection also hides the dialog.
    QCOMPARE(dialog.isVisible(), !cancels);
    if (cancels)
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestSkin::draggingMovesTheWindow_data()
{
    QTest::addColumn<QString>("grip");   // the object name pressed on; empty for the background
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("moved");
    QTest::newRow("background") << QString() << Qt::LeftButton << QPoint(30, 40);
    QTest::newRow("panel") << QStringLiteral("shpBackground") << Qt::LeftButton << QPoint(-25, 15);
    QTest::newRow("title") << QStringLiteral("lblIntestazioneFinestra") << Qt::LeftButton << QPoint(50, -10);
    // Dragging with the right button leaves the window where it was.
    QTest::newRow("right button") << QString() << Qt::RightButton << QPoint(0, 0);
}

void TestSkin::draggingMovesTheWindow()
{
    QFETCH(QString, grip);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, moved);

    SkinnedDialog dialog;
    dialog.createFrame(QStringLiteral("Login Utente"));
    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("shpBackground"));
    // The panel spans y 180 to 280 inside the dialog; presses on it land at (10, 8) inside it.
    panel->setGeometry(20, 180, 360, 100);
    // Positioned before DrawSkin and show, so start is read from a known place.
    dialog.setGeometry(200, 150, 400, 300);
    dialog.DrawSkin();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();

    // An empty grip presses the dialog itself; the title label was made by createFrame.
    QWidget *target = grip.isEmpty() ? static_cast<QWidget *>(&dialog) : dialog.findChild<QWidget *>(grip);
    QVERIFY(target);
    // (200, 100) on the dialog lies above the panel, which starts at y 180.
    const QPoint pressAt = grip.isEmpty() ? QPoint(200, 100) : QPoint(10, 8);
    QTest::mousePress(target, button, {}, pressAt);
    // The pointer moves by exactly moved, and the window must move by the same offset.
    QTest::mouseMove(target, pressAt + moved);
    QTest::mouseRelease(target, button, {}, pressAt + moved);

    QCOMPARE(dialog.pos(), start + moved);
    // After the release the pointer no longer carries the window.
    QTest::mouseMove(&dialog, QPoint(5, 5));
    QCOMPARE(dialog.pos(), start + moved);
}

QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
