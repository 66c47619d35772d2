/*
 * Paints artificial button strips, hands them to a kelButtonDrawer and checks both what its
 * getters return and the pixels it leaves in a real OpenGL window. One window serves the whole
 * class, and init() prepares the view and clears the frame before each test row. MakeStrip
 * supplies pictures whose quadrant and state can be told from the colour alone. GLSnapshot records
 * fixed-function state around a draw, so that side effects show up as a difference between two
 * snapshots.
 */
#include <QtTest>

#include "kelbuttondrawer.h"
#include "kelgltestwindow.h"
#include "kellogcapture.h"

namespace {
// A strip of stateCount states, each a quadrant picture tinted per state so
// the states tell apart, plus leftover columns in magenta at the right.
QImage MakeStrip(int stateWidth, int stateCount, int leftover)
{
    // The strip starts out all magenta and the loop paints over stateWidth * stateCount columns,
    // so magenta survives just in the leftover. With three states of 33 pixels and a leftover of 1
    // the image is 100 wide and column 99 stays magenta.
    QImage strip(stateWidth * stateCount + leftover, 32, QImage::Format_ARGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter painter(&strip);
    for (int i = 0; i < stateCount; ++i) {
        const int x = i * stateWidth;
        const int blue = 40 * i; // tells the states apart
        // An odd width gives its extra column to the right half: 33 / 2 is 16 on the left and 33 -
        // 16 = 17 on the right, so no magenta gap remains inside a state.
        painter.fillRect(x, 0, stateWidth / 2, 16, QColor(255, 0, blue));
        painter.fillRect(x + stateWidth / 2, 0, stateWidth - stateWidth / 2, 16, QColor(0, 255, blue));
        painter.fillRect(x, 16, stateWidth / 2, 16, QColor(0, 0, 255 - blue));
        painter.fillRect(x + stateWidth / 2, 16, stateWidth - stateWidth / 2, 16, QColor(255, 255, blue));
    }
    return strip;
}

// The values come from whichever context is current, so both snapshots need the test window's
// context. Equality is bit for bit through memcmp, without a tolerance: that suits values which
// were saved and restored, not ones calculated back.
struct GLSnapshot
{
    GLboolean texture2D, blend;
    GLint boundTexture, matrixDepth;
    GLfloat colour[4];
    GLfloat modelview[16];
    GLint envMode;

    static GLSnapshot Take()
    {
        GLSnapshot s;
        s.texture2D = glIsEnabled(GL_TEXTURE_2D);
        s.blend = glIsEnabled(GL_BLEND);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.matrixDepth);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
        return s;
    }
    bool operator==(const GLSnapshot& o) const
    {
        return texture2D == o.texture2D && blend == o.blend && boundTexture == o.boundTexture &&
               matrixDepth == o.matrixDepth && memcmp(colour, o.colour, sizeof colour) == 0 &&
               memcmp(modelview, o.modelview, sizeof modelview) == 0 && envMode == o.envMode;
    }
};
} // namespace

// Button strips cut into states, uploaded per state on first use, and drawn
// upright and stretched into real GL.
class tst_ButtonDrawer : public QObject
{
    Q_OBJECT
    kelGLTestWindow* mWindow = nullptr;

private slots:
    void initTestCase()
    {
        mWindow = new kelGLTestWindow(QSize(200, 200));
        QVERIFY(mWindow->IsReady());
    }
    void cleanupTestCase() { delete mWindow; }
    void init()
    {
        mWindow->SetUpGL();
        mWindow->SetOrtho(-1, 1, -1, 1); // 100 pixels per unit, centre at (100, 100)
        mWindow->Clear();
    }

    void cutsStripIntoStates_data()
    {
        QTest::addColumn<int>("stripWidth");
        QTest::addColumn<int>("stateCount");
        QTest::addColumn<int>("stateWidth");
        QTest::newRow("logo, one state") << 256 << 1 << 256;
        QTest::newRow("two states") << 64 << 2 << 32;
        QTest::newRow("four states") << 128 << 4 << 32;
        QTest::newRow("leftover columns unused") << 100 << 3 << 33;
    }
    void cutsStripIntoStates()
    {
        QFETCH(int, stripWidth);
        QFETCH(int, stateCount);
        QFETCH(int, stateWidth);
        // The state width comes from the table and is not calculated here, so the drawer's own
        // division is what gets tested: 100 / 3 has to round down to 33, which leaves 100 - 99 = 1
        // column.
        const QImage strip = MakeStrip(stateWidth, stateCount, stripWidth - stateWidth * stateCount);
        QCOMPARE(strip.width(), stripWidth);
        kelButtonDrawer drawer(mWindow, strip, stateCount);
        QCOMPARE(drawer.GetStateCount(), stateCount);
        for (int i = 0; i < stateCount; ++i) {
            const QImage state = drawer.GetStateImage(i);
            QCOMPARE(state.size(), QSize(stateWidth, 32));
            QCOMPARE(state, strip.copy(i * stateWidth, 0, stateWidth, 32));
            // Texture name 0 means not uploaded yet: cutting the strip must not create textures.
            QCOMPARE(drawer.GetStateTexture(i), GLuint(0));
        }
        // No state ever holds the leftover magenta.
        for (int i = 0; i < stateCount; ++i)
            QVERIFY(drawer.GetStateImage(i).pixelColor(stateWidth - 1, 0) != QColor(255, 0, 255));
    }

    void uploadsEachStateOnceOnFirstDraw()
    {
        kelButtonDrawer drawer(mWindow, MakeStrip(32, 4, 0), 4);
        // Starting with state 2 shows that the upload goes by the requested state and not by the
        // order in the strip.
        drawer.DrawButton(QSizeF(0.5, 0.5), 2);
        const GLuint second = drawer.GetStateTexture(2);
        QVERIFY(second != 0);
        QVERIFY(glIsTexture(second));
        QCOMPARE(drawer.GetStateTexture(0), GLuint(0));
        QCOMPARE(drawer.GetStateTexture(1), GLuint(0));
        QCOMPARE(drawer.GetStateTexture(3), GLuint(0));

        drawer.DrawButton(QSizeF(0.5, 0.5), 2);
        QCOMPARE(drawer.GetStateTexture(2), second);
        drawer.DrawButton(QSizeF(0.5, 0.5), 0);
        QVERIFY(drawer.GetStateTexture(0) != 0);
        QVERIFY(drawer.GetStateTexture(0) != second);
        QCOMPARE(drawer.GetStateTexture(1), GLuint(0));
    }

    void destructorDeletesTextures()
    {
        GLuint name = 0;
        {
            kelButtonDrawer drawer(mWindow, MakeStrip(32, 2, 0), 2);
            drawer.DrawButton(QSizeF(1, 1), 1);
            // The name is copied out while the drawer still exists, because it cannot be asked
            // after the scope ends.
            name = drawer.GetStateTexture(1);
            QVERIFY(glIsTexture(name));
        }
        QVERIFY(!glIsTexture(name));
    }

    // The state shows upright (its top row at the top) and fills exactly the
    // requested size, stretched when the aspect differs.
    void drawsStateUprightAndStretched_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("square, state 0") << 0 << QSizeF(1.0, 1.0);
        QTest::newRow("wide, state 1") << 1 << QSizeF(1.6, 0.4);
        QTest::newRow("tall, state 3") << 3 << QSizeF(0.4, 1.8);
    }
    void drawsStateUprightAndStretched()
    {
        QFETCH(int, state);
        QFETCH(QSizeF, size);
        kelButtonDrawer drawer(mWindow, MakeStrip(32, 4, 0), 4);
        // A grey that must not show in the result: the quadrants have to carry the strip's own
        // colours, whatever the current colour is.
        glColor4f(0.3f, 0.3f, 0.3f, 1);
        drawer.DrawButton(size, state);

        // w and h are half extents, so half of them hits the middle of a quadrant. The wide row,
        // 1.6 x 0.4, is sampled 0.4 to either side and 0.1 up and down, with blue at 40 / 255 =
        // 0.157 for state 1. An upside-down picture would show blue where red is expected.
        const double w = size.width() / 2, h = size.height() / 2, blue = 40.0 * state / 255;
        const struct
        {
            double x, y, r, g, b;
        } quadrants[] = {
            {-w / 2, h / 2, 1, 0, blue},
            {w / 2, h / 2, 0, 1, blue},
            {-w / 2, -h / 2, 0, 0, 1 - blue},
            {w / 2, -h / 2, 1, 1, blue},
        };
        for (const auto& q : quadrants) {
            const QColor c = mWindow->SceneColor(q.x, q.y);
            QVERIFY2(kelGLTestWindow::Near(c, q.r, q.g, q.b, 3.0 / 255),
                     qPrintable(QString("at (%1, %2): %3").arg(q.x).arg(q.y).arg(kelGLTestWindow::Describe(c))));
        }
        // Just inside every edge the picture shows; just outside the background.
        const double in = 0.02, out = 0.02;
        // At 100 pixels per unit, 0.02 is two pixels. The tall row reaches up to 0.9, so its
        // outside sample at 0.92 still lies within the view, which ends at 1.
        for (const QPointF& p :
             {QPointF(w - in, 0.0), QPointF(-w + in, 0.0), QPointF(0.0, h - in), QPointF(0.0, -h + in)})
            QVERIFY(!kelGLTestWindow::Near(mWindow->SceneColor(p.x(), p.y()), 0.1, 0.1, 0.1));
        for (const QPointF& p :
             {QPointF(w + out, 0.0), QPointF(-w - out, 0.0), QPointF(0.0, h + out), QPointF(0.0, -h - out)})
            QVERIFY(kelGLTestWindow::Near(mWindow->SceneColor(p.x(), p.y()), 0.1, 0.1, 0.1));
    }

    // The drawer sets no colour and touches no blending; it restores the
    // matrix and turns texturing off again.
    void leavesGLStateAsFound()
    {
        kelButtonDrawer drawer(mWindow, MakeStrip(32, 2, 0), 2);
        // Blending, an uneven colour and a shifted matrix move the state away from the defaults,
        // so a drawer that reset to defaults instead of restoring would be noticed.
        glEnable(GL_BLEND);
        glColor4f(0.2f, 0.4f, 0.6f, 0.7f);
        glTranslatef(0.1f, 0.2f, 0);
        const GLSnapshot before = GLSnapshot::Take();
        drawer.DrawButton(QSizeF(0.5, 0.5), 1);
        const GLSnapshot after = GLSnapshot::Take();
        QVERIFY(!after.texture2D);
        QVERIFY(after.blend);
        QCOMPARE(after.matrixDepth, before.matrixDepth);
        QVERIFY(memcmp(after.modelview, before.modelview, sizeof after.modelview) == 0);
        QVERIFY(memcmp(after.colour, before.colour, sizeof after.colour) == 0);
        // Two things do stay changed: the drawn state's texture remains bound and the environment
        // mode remains GL_DECAL. Code that draws afterwards has to set its own, and the snapshots
        // are compared field by field here, not with operator==.
        QCOMPARE(after.boundTexture, GLint(drawer.GetStateTexture(1)));
        QCOMPARE(after.envMode, GLint(GL_DECAL));
        glDisable(GL_BLEND);
    }

    void wrongStateIsRefused_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("negative") << -1;
        // The drawer below has states 0 and 1, so 2 is the first index past the end.
        QTest::newRow("equal to the count") << 2;
        QTest::newRow("far beyond") << 1000;
    }
    void wrongStateIsRefused()
    {
        QFETCH(int, state);
        kelButtonDrawer drawer(mWindow, MakeStrip(32, 2, 0), 2);
        glColor4f(0.9f, 0.8f, 0.7f, 1);
        const GLSnapshot before = GLSnapshot::Take();
        kelLogCapture capture;
        // A size of 2 x 2 would cover the whole view, so a draw that went through could not slip
        // between the samples below, which take one pixel in seven each way.
        drawer.DrawButton(QSizeF(2, 2), state);
        QCOMPARE(capture.Count("Wrong button state.", "ERROR"), 1);
        QCOMPARE(capture.Lines().first().category, QString("kelButtonDrawer"));
        // The full snapshot must match here, texture binding and environment mode included, so a
        // refusal may not leave even the changes that a normal draw leaves.
        QVERIFY(GLSnapshot::Take() == before);
        QCOMPARE(drawer.GetStateTexture(0), GLuint(0));
        QCOMPARE(drawer.GetStateTexture(1), GLuint(0));
        // Nothing drawn: the whole frame is still the clear colour.
        const QImage frame = mWindow->Grab();
        for (int y = 0; y < frame.height(); y += 7)
            for (int x = 0; x < frame.width(); x += 7)
                QVERIFY(kelGLTestWindow::Near(frame.pixelColor(x, y), 0.1, 0.1, 0.1));
    }
};

QTEST_MAIN(tst_ButtonDrawer)
#include "test_buttondrawer.moc"
