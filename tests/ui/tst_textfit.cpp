#include "ui/chartview.h"
#include "ui/mainwindow.h"
#include "ui/platformfonts.h"

#include <QGlyphRun>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPushButton>
#include <QRawFont>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <QtTest>

#include "temporaryworkingdirectory.h"

#include <memory>

// The window's texts at its size after start-up, in both languages, with the program's fonts:
// the chart's labels are never cut short, and the fixed-size buttons' texts lie inside the
// buttons' contents, descenders included.
class tst_TextFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void chartLabelsStayWhole_data();
    void chartLabelsStayWhole();
    void buttonTextsFitTheirButtons_data();
    void buttonTextsFitTheirButtons();

private:
    bool showWindow(const char *language);

    TemporaryWorkingDirectory dir;
    std::unique_ptr<MainWindow> window;
};

void tst_TextFit::initTestCase()
{
    QVERIFY(dir.isValid());
    substituteWindowsFonts();
}

void tst_TextFit::cleanup()
{
    window.reset();
}

bool tst_TextFit::showWindow(const char *language)
{
    {
        QSettings s(dir.filePath("Setting.ini"), QSettings::IniFormat);
        s.setValue("LAN", QString::fromLatin1(language));
    }
    window = std::make_unique<MainWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return false;
    // The window shrinks to its minimum size shortly after start.
    return QTest::qWaitFor([this] { return window->size() == window->minimumSize(); }, 5000);
}

static void addLanguageRows()
{
    QTest::addColumn<QByteArray>("language");
    QTest::newRow("English") << QByteArray("EN");
    QTest::newRow("Chinese") << QByteArray("CN");
}

void tst_TextFit::chartLabelsStayWhole_data()
{
    addLanguageRows();
}

// Every text item of the chart: axis labels and legend entries.
static QStringList chartTexts(ChartView *view)
{
    QStringList texts;
    const QList<QGraphicsItem *> items = view->scene()->items();
    for (QGraphicsItem *item : items) {
        if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item); text && text->isVisible())
            texts.append(text->toPlainText());
    }
    return texts;
}

static QStringList cutShort(const QStringList &texts)
{
    QStringList cut;
    for (const QString &t : texts) {
        if (t.contains(QChar(0x2026)) || t.contains(QLatin1String("...")))
            cut.append(t);
    }
    return cut;
}

void tst_TextFit::chartLabelsStayWhole()
{
    QFETCH(QByteArray, language);
    QVERIFY(showWindow(language.constData()));
    auto *view = window->findChild<ChartView *>("chartView");
    QVERIFY(view);
    QWidget *viewport = view->viewport();

    const auto cut = [view] {
        QApplication::processEvents();
        return cutShort(chartTexts(view)).join(QLatin1String(", "));
    };
    const auto wheel = [&](int steps, int delta) {
        const QPointF at = view->chart()->plotArea().center();
        for (int i = 0; i < steps; ++i) {
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &event);
        }
    };

    QVERIFY2(cut().isEmpty(), qPrintable(cut()));
    // The sample axis as laid out at start, whole samples.
    const QStringList start = chartTexts(view);
    for (const char *label : {"0", "64", "128", "192", "256"})
        QVERIFY2(start.contains(QLatin1String(label)), qPrintable(start.join(", ")));
    wheel(3, -120);
    QVERIFY2(cut().isEmpty(), qPrintable("three steps in: " + cut()));
    wheel(6, 120);
    QVERIFY2(cut().isEmpty(), qPrintable("six steps out: " + cut()));

    // A fit over the flat traces of a window without data.
    const QRectF area = view->chart()->plotArea();
    const QPoint press =
        (area.topLeft() + QPointF(0.75 * area.width(), 0.75 * area.height())).toPoint();
    const QPoint release =
        (area.topLeft() + QPointF(0.25 * area.width(), 0.25 * area.height())).toPoint();
    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    QTest::mouseMove(viewport, release);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, release);
    auto *vertical = qobject_cast<QValueAxis *>(view->chart()->axes(Qt::Vertical).value(0));
    QVERIFY(vertical);
    QCOMPARE(vertical->min(), -1.0);
    QVERIFY2(cut().isEmpty(), qPrintable("a fit: " + cut()));
}

void tst_TextFit::buttonTextsFitTheirButtons_data()
{
    addLanguageRows();
}

// The button's text as the style draws it: one line centred in the contents rectangle, which
// clips it. Returns what sticks out, or an empty string.
static QString overflow(QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRectF contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);

    QTextLayout layout(button->text(), button->font(), button);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();

    QRectF ink;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun &run : runs) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (int i = 0; i < glyphs.size(); ++i)
            ink |= run.rawFont().boundingRect(glyphs.at(i)).translated(positions.at(i));
    }
    // Centred as a line box, not by the ink.
    ink.translate(contents.left() + (contents.width() - line.naturalTextWidth()) / 2,
                  contents.top() + (contents.height() - line.height()) / 2);

    // Anti-aliasing may touch half a pixel beyond.
    const QRectF allowed = contents.adjusted(-0.5, -0.5, 0.5, 0.5);
    if (line.naturalTextWidth() > contents.width() || !allowed.contains(ink))
        return QStringLiteral("\"%1\": ink %2,%3 %4x%5 in contents %6,%7 %8x%9")
            .arg(button->text())
            .arg(ink.x())
            .arg(ink.y())
            .arg(ink.width())
            .arg(ink.height())
            .arg(contents.x())
            .arg(contents.y())
            .arg(contents.width())
            .arg(contents.height());
    return QString();
}

void tst_TextFit::buttonTextsFitTheirButtons()
{
    QFETCH(QByteArray, language);
    QVERIFY(showWindow(language.constData()));
    // Every button as a variant B device shows them, Cali Reset included.
    window->setParameterUiVisible(true, false);
    QTest::keyClick(window.get(), Qt::Key_F1, Qt::ControlModifier);
    QTRY_VERIFY(window->findChild<QPushButton *>("pushButtonCaliReset")->isVisible());

    int checked = 0;
    QStringList failures;
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (!button->isVisible() || button->text().isEmpty() ||
            button->minimumSize() != button->maximumSize())
            continue;
        ++checked;
        const QString problem = overflow(button);
        if (!problem.isEmpty())
            failures.append(button->objectName() + QLatin1String(": ") + problem);
    }
    // Open and Upgrade are among them, in their 64 x 26 form size.
    auto *upgrade = window->findChild<QPushButton *>("pushButtonUpgradeFirmware");
    QVERIFY(upgrade);
    QCOMPARE(upgrade->size(), QSize(64, 26));
    QVERIFY(checked >= 10);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1String("\n"))));
}

QTEST_MAIN(tst_TextFit)
#include "tst_textfit.moc"
