/*
 * Tests the form class Ui::MainWindow when it is applied to plain QMainWindows, with no
 * application code involved. initTestCase runs setupUi on one shared window, maps 83 object names
 * to the form's member pointers in byMember and shows the window; most tests then look members up
 * by name and check them against static tables of class, creation order, grid cells, box items,
 * spacing, sizes and texts. Tests that need a form no one has touched, or need a translator
 * installed during setup, build their own window instead. RecordingTranslator captures every
 * translate call so the order of translated texts can be checked, and AutoConnectWindow shows that
 * setupUi connects slots by name. slotsConnectedByNameOnly clicks every button on the shared
 * window and then unchecks the check boxes again.
 */
#include "ui/mainwindowform.h"

#include <QChartView>
#include <QMenuBar>
#include <QQuickWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Member order of the form, which is also its creation order ("" marks a spacer).
struct Member
{
    // Empty for a spacer, which has no name because it is not a QObject.
    const char *name;
    // Compared with metaObject()->className(), so this must be the most derived class, e.g.
    // ChartView rather than QChartView.
    const char *className;
};

// Used by name in everyMemberFoundByNameWithItsClass; widgetsCreatedInMemberOrder also relies on
// the table's order, after dropping spacers, layouts and centralWidget.
const Member members[] = {
    {"centralWidget", "QWidget"},
    {"verticalLayout_4", "QVBoxLayout"},
    {"horizontalLayout", "QHBoxLayout"},
    {"chartView", "ChartView"},
    {"verticalLayout_2", "QVBoxLayout"},
    {"quickWidget", "QQuickWidget"},
    {"", "QSpacerItem"},
    {"gridLayout", "QGridLayout"},
    {"label_1", "QLabel"},
    {"labelSenAccZ", "QLabel"},
    {"labelSenAccX", "QLabel"},
    {"labelBatVolt", "QLabel"},
    {"labelSenGyrY", "QLabel"},
    {"labelSenMagX", "QLabel"},
    {"labelUsrAnglY", "QLabel"},
    {"labelSenAccM", "QLabel"},
    {"labelSenGyrX", "QLabel"},
    {"labelSenGyrZ", "QLabel"},
    {"labelSenMagY", "QLabel"},
    {"labelUsrAnglX", "QLabel"},
    {"label_3", "QLabel"},
    {"label_5", "QLabel"},
    {"labelSenMagZ", "QLabel"},
    {"label_2", "QLabel"},
    {"label_4", "QLabel"},
    {"labelSenAccY", "QLabel"},
    {"labelUsrAnglZ", "QLabel"},
    {"labelSenMagM", "QLabel"},
    {"labelSenGyrM", "QLabel"},
    {"labelGbcMode", "QLabel"},
    {"labelGbcSens", "QLabel"},
    {"labelImuTemp", "QLabel"},
    {"gridLayoutParam", "QGridLayout"},
    {"checkBoxRevsSens", "QCheckBox"},
    {"doubleSpinBoxScalRoll", "DoubleSpinBox"},
    {"doubleSpinBoxScalHead", "DoubleSpinBox"},
    {"comboBoxChanHead", "ComboBox"},
    {"label_7", "QLabel"},
    {"doubleSpinBoxZeroSens", "DoubleSpinBox"},
    {"comboBoxChanRoll", "ComboBox"},
    {"comboBoxChanPtch", "ComboBox"},
    {"comboBoxChanMode", "ComboBox"},
    {"comboBoxChanSens", "ComboBox"},
    {"doubleSpinBoxScalMode", "DoubleSpinBox"},
    {"checkBoxRevsRoll", "QCheckBox"},
    {"doubleSpinBoxZeroMode", "DoubleSpinBox"},
    {"doubleSpinBoxZeroPtch", "DoubleSpinBox"},
    {"doubleSpinBoxZeroHead", "DoubleSpinBox"},
    {"doubleSpinBoxZeroRoll", "DoubleSpinBox"},
    {"doubleSpinBoxScalPtch", "DoubleSpinBox"},
    {"label_6", "QLabel"},
    {"checkBoxRevsHead", "QCheckBox"},
    {"checkBoxRevsMode", "QCheckBox"},
    {"doubleSpinBoxScalSens", "DoubleSpinBox"},
    {"checkBoxRevsPtch", "QCheckBox"},
    {"label_8", "QLabel"},
    {"label_9", "QLabel"},
    {"label_10", "QLabel"},
    {"verticalLayout_3", "QVBoxLayout"},
    {"comboBoxLang", "ComboBox"},
    {"comboBoxCom", "ComboBox"},
    {"pushButtonDebug", "QPushButton"},
    {"", "QSpacerItem"},
    {"pushButtonOpenParam", "QPushButton"},
    {"pushButtonSaveParam", "QPushButton"},
    {"pushButtonUploadParam", "QPushButton"},
    {"pushButtonDownloadParam", "QPushButton"},
    {"pushButtonSaveFlash", "QPushButton"},
    {"", "QSpacerItem"},
    {"pushButtonAcceCalib", "QPushButton"},
    {"pushButtonGyroCalib", "QPushButton"},
    {"pushButtonMagnCalib", "QPushButton"},
    {"pushButtonHeadCalib", "QPushButton"},
    {"pushButtonCaliReset", "QPushButton"},
    {"pushButtonQuitCalib", "QPushButton"},
    {"", "QSpacerItem"},
    {"pushButtonAhrsGzero", "QPushButton"},
    {"", "QSpacerItem"},
    {"comboBoxProt", "ComboBox"},
    {"verticalLayout", "QVBoxLayout"},
    {"horizontalLayout_2", "QHBoxLayout"},
    {"labelMsg", "QLabel"},
    {"labelCalErr", "QLabel"},
    {"labelHwErr", "QLabel"},
    {"labelVersion", "QLabel"},
    {"pushButtonOpenFirmware", "QPushButton"},
    {"pushButtonUpgradeFirmware", "QPushButton"},
    {"labelProg", "ProgressBar"},
};

// The texts that go through translation, in the order they are set.
const char *const translatedTexts[][2] = {
    {"label_7", "ROLL"},
    {"label_6", "PITCH"},
    {"label_8", "YAW"},
    {"label_9", "MODE"},
    {"label_10", "SENS"},
    {"pushButtonOpenParam", "Open Param"},
    {"pushButtonSaveParam", "Save Param"},
    {"pushButtonUploadParam", "Upload Param"},
    {"pushButtonDownloadParam", "Download Param"},
    {"pushButtonSaveFlash", "Save Flash"},
    {"pushButtonAcceCalib", "Acce Calib"},
    {"pushButtonGyroCalib", "Gyro Calib"},
    {"pushButtonMagnCalib", "Magn Calib"},
    {"pushButtonHeadCalib", "Head Calib"},
    {"pushButtonCaliReset", "Cali Reset"},
    {"pushButtonQuitCalib", "Quit Calib"},
    {"pushButtonAhrsGzero", "Ahrs Gzero"},
    {"pushButtonOpenFirmware", "Open"},
    {"pushButtonUpgradeFirmware", "Upgrade"},
};

// Answers every lookup with the source text in brackets and remembers what was asked.
class RecordingTranslator : public QTranslator
{
public:
    // One translate call, kept in the order it arrived.
    struct Call
    {
        QByteArray context;
        QByteArray source;
        // Records only whether a disambiguation pointer was passed, not its text.
        bool hasDisambiguation;
        // The plural count passed to translate; the form's calls are expected to pass -1.
        int n;
    };
    // Mutable because translate is const, yet it has to record every call.
    mutable QList<Call> calls;

    // Qt itself asks for a few texts of its own (the layout direction, for one).
    QList<Call> formCalls() const
    {
        // Keeps the form's own calls in their original order and drops the rest.
        QList<Call> result;
        for (const Call &call : calls)
            if (call.context == "MainWindow")
                result.append(call);
        return result;
    }

    // A translator that reports itself empty makes installTranslator return false, which the tests
    // check against.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        calls.append({context, sourceText, disambiguation != nullptr, n});
        // The brackets set translated text apart from plain text, e.g. "ROLL" comes back as
        // "<ROLL>".
        return QLatin1Char('<') + QString::fromUtf8(sourceText) + QLatin1Char('>');
    }
};

// A window that offers a slot by the naming convention; the plain window offers none.
class AutoConnectWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Counts calls to the slot below, so the test can see that exactly one click reached it.
    int debugClicks = 0;

private slots:
    // The name follows the on_<objectName>_<signal> pattern that connectSlotsByName matches
    // against pushButtonDebug's clicked(bool).
    void on_pushButtonDebug_clicked(bool) { ++debugClicks; }
};

// Every text and title of the form's widgets, and the window title, by object name.
QHash<QString, QString> textsOf(const QMainWindow &window)
{
    QHash<QString, QString> texts;
    // The title is stored under its own key so that retranslation changing it would show up in
    // comparisons.
    texts.insert(QStringLiteral("window title"), window.windowTitle());
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        // Widgets without a text property return an invalid QVariant and are left out, e.g. the
        // central widget itself.
        const QVariant text = widget->property("text");
        if (text.isValid())
            texts.insert(widget->objectName(), text.toString());
    }
    return texts;
}

// Returns the central widget's direct widget children in children() order, which is the order they
// were created; layouts are QObjects but not QWidgets, so the cast drops them.
QList<QWidget *> formWidgets(const Ui::MainWindow &ui)
{
    QList<QWidget *> widgets;
    for (QObject *child : ui.centralWidget->children())
        if (auto *widget = qobject_cast<QWidget *>(child))
            widgets.append(widget);
    return widgets;
}

} // namespace

class tst_Form : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void windowRightAfterSetup();
    void existingObjectNameIsKept();
    void everyMemberFoundByNameWithItsClass_data();
    void everyMemberFoundByNameWithItsClass();
    void widgetsCreatedInMemberOrder();
    void gridCells_data();
    void gridCells();
    void gridsHoldOnlyTheirCells();
    void boxLayoutItems_data();
    void boxLayoutItems();
    void layoutSpacing_data();
    void layoutSpacing();
    void sizesPoliciesAndFrames_data();
    void sizesPoliciesAndFrames();
    void nothingElseSetOnWidgets();
    void textsRightAfterSetup_data();
    void textsRightAfterSetup();
    void retranslateSetsOnlyItsTexts();
    void setupTranslatesOnlyThroughRetranslate();
    void slotsConnectedByNameOnly();

private:
    // Created once for the whole test case, not per test, so state changed by one test is still
    // there in the next.
    std::unique_ptr<QMainWindow> window;
    // Holds raw pointers into the shared window; they stay valid until cleanupTestCase destroys
    // it.
    Ui::MainWindow ui;
    // Object name to member pointer, so tests can compare objects by identity and not just by
    // name.
    QHash<QString, QObject *> byMember;
};

void tst_Form::initTestCase()
{
    window = std::make_unique<QMainWindow>();
    ui.setupUi(window.get());

    // Pairs every named member with its pointer; spacers are missing because they are not
    // QObjects.
    const QList<QPair<QString, QObject *>> pointers = {
        {"centralWidget", ui.centralWidget},
        {"verticalLayout_4", ui.verticalLayout_4},
        {"horizontalLayout", ui.horizontalLayout},
        {"chartView", ui.chartView},
        {"verticalLayout_2", ui.verticalLayout_2},
        {"quickWidget", ui.quickWidget},
        {"gridLayout", ui.gridLayout},
        {"label_1", ui.label_1},
        {"labelSenAccZ", ui.labelSenAccZ},
        {"labelSenAccX", ui.labelSenAccX},
        {"labelBatVolt", ui.labelBatVolt},
        {"labelSenGyrY", ui.labelSenGyrY},
        {"labelSenMagX", ui.labelSenMagX},
        {"labelUsrAnglY", ui.labelUsrAnglY},
        {"labelSenAccM", ui.labelSenAccM},
        {"labelSenGyrX", ui.labelSenGyrX},
        {"labelSenGyrZ", ui.labelSenGyrZ},
        {"labelSenMagY", ui.labelSenMagY},
        {"labelUsrAnglX", ui.labelUsrAnglX},
        {"label_3", ui.label_3},
        {"label_5", ui.label_5},
        {"labelSenMagZ", ui.labelSenMagZ},
        {"label_2", ui.label_2},
        {"label_4", ui.label_4},
        {"labelSenAccY", ui.labelSenAccY},
        {"labelUsrAnglZ", ui.labelUsrAnglZ},
        {"labelSenMagM", ui.labelSenMagM},
        {"labelSenGyrM", ui.labelSenGyrM},
        {"labelGbcMode", ui.labelGbcMode},
        {"labelGbcSens", ui.labelGbcSens},
        {"labelImuTemp", ui.labelImuTemp},
        {"gridLayoutParam", ui.gridLayoutParam},
        {"checkBoxRevsSens", ui.checkBoxRevsSens},
        {"doubleSpinBoxScalRoll", ui.doubleSpinBoxScalRoll},
        {"doubleSpinBoxScalHead", ui.doubleSpinBoxScalHead},
        {"comboBoxChanHead", ui.comboBoxChanHead},
        {"label_7", ui.label_7},
        {"doubleSpinBoxZeroSens", ui.doubleSpinBoxZeroSens},
        {"comboBoxChanRoll", ui.comboBoxChanRoll},
        {"comboBoxChanPtch", ui.comboBoxChanPtch},
        {"comboBoxChanMode", ui.comboBoxChanMode},
        {"comboBoxChanSens", ui.comboBoxChanSens},
        {"doubleSpinBoxScalMode", ui.doubleSpinBoxScalMode},
        {"checkBoxRevsRoll", ui.checkBoxRevsRoll},
        {"doubleSpinBoxZeroMode", ui.doubleSpinBoxZeroMode},
        {"doubleSpinBoxZeroPtch", ui.doubleSpinBoxZeroPtch},
        {"doubleSpinBoxZeroHead", ui.doubleSpinBoxZeroHead},
        {"doubleSpinBoxZeroRoll", ui.doubleSpinBoxZeroRoll},
        {"doubleSpinBoxScalPtch", ui.doubleSpinBoxScalPtch},
        {"label_6", ui.label_6},
        {"checkBoxRevsHead", ui.checkBoxRevsHead},
        {"checkBoxRevsMode", ui.checkBoxRevsMode},
        {"doubleSpinBoxScalSens", ui.doubleSpinBoxScalSens},
        {"checkBoxRevsPtch", ui.checkBoxRevsPtch},
        {"label_8", ui.label_8},
        {"label_9", ui.label_9},
        {"label_10", ui.label_10},
        {"verticalLayout_3", ui.verticalLayout_3},
        {"comboBoxLang", ui.comboBoxLang},
        {"comboBoxCom", ui.comboBoxCom},
        {"pushButtonDebug", ui.pushButtonDebug},
        {"pushButtonOpenParam", ui.pushButtonOpenParam},
        {"pushButtonSaveParam", ui.pushButtonSaveParam},
        {"pushButtonUploadParam", ui.pushButtonUploadParam},
        {"pushButtonDownloadParam", ui.pushButtonDownloadParam},
        {"pushButtonSaveFlash", ui.pushButtonSaveFlash},
        {"pushButtonAcceCalib", ui.pushButtonAcceCalib},
        {"pushButtonGyroCalib", ui.pushButtonGyroCalib},
        {"pushButtonMagnCalib", ui.pushButtonMagnCalib},
        {"pushButtonHeadCalib", ui.pushButtonHeadCalib},
        {"pushButtonCaliReset", ui.pushButtonCaliReset},
        {"pushButtonQuitCalib", ui.pushButtonQuitCalib},
        {"pushButtonAhrsGzero", ui.pushButtonAhrsGzero},
        {"comboBoxProt", ui.comboBoxProt},
        {"verticalLayout", ui.verticalLayout},
        {"horizontalLayout_2", ui.horizontalLayout_2},
        {"labelMsg", ui.labelMsg},
        {"labelCalErr", ui.labelCalErr},
        {"labelHwErr", ui.labelHwErr},
        {"labelVersion", ui.labelVersion},
        {"pushButtonOpenFirmware", ui.pushButtonOpenFirmware},
        {"pushButtonUpgradeFirmware", ui.pushButtonUpgradeFirmware},
        {"labelProg", ui.labelProg},
    };
    for (const auto &pointer : pointers)
        byMember.insert(pointer.first, pointer.second);
    // A name listed twice would overwrite an earlier entry and make the map smaller than 83.
    QCOMPARE(byMember.size(), 83);

    // Showing the window and waiting until it is exposed lets the layouts run and lets later mouse
    // clicks reach real on-screen widgets.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_Form::cleanupTestCase()
{
    window.reset();
}

void tst_Form::windowRightAfterSetup()
{
    // A window of its own, so the checks see setupUi's result before any show, layout pass or
    // click on the shared window.
    QMainWindow fresh;
    Ui::MainWindow form;
    form.setupUi(&fresh);

    QCOMPARE(fresh.objectName(), QStringLiteral("MainWindow"));
    // setupUi gives the window this size before anything is laid out.
    QCOMPARE(fresh.size(), QSize(827, 549));
    QCOMPARE(fresh.font().family(), QStringLiteral("Consolas"));
    QCOMPARE(fresh.font().pointSize(), 11);
    // Only family and size were set on a default font.
    QFont expected;
    expected.setFamilies({QStringLiteral("Consolas")});
    expected.setPointSize(11);
    // Comparing resolve masks with a font that has only family and point size set shows that no
    // other font attribute was set.
    QCOMPARE(fresh.font().resolveMask(), expected.resolveMask());
    QVERIFY(fresh.windowTitle().isEmpty());
    QCOMPARE(fresh.centralWidget(), form.centralWidget);
    QCOMPARE(form.centralWidget->parent(), &fresh);
    // verticalLayout_4 is the top layout installed on the central widget.
    QCOMPARE(form.centralWidget->layout(), form.verticalLayout_4);
    // Before any layout pass the chart view's minimum height is still 0; the sizes test checks
    // only its width.
    QCOMPARE(form.chartView->minimumSize(), QSize(330, 0));
    QVERIFY(!fresh.findChild<QMenuBar *>());
    QVERIFY(!fresh.findChild<QStatusBar *>());
    QVERIFY(!fresh.findChild<QToolBar *>());
}

void tst_Form::existingObjectNameIsKept()
{
    QMainWindow named;
    // A window that is already named keeps its name; the form's children are still given their own
    // names.
    named.setObjectName(QStringLiteral("shell"));
    Ui::MainWindow form;
    form.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("shell"));
    QCOMPARE(form.labelMsg->objectName(), QStringLiteral("labelMsg"));
}

void tst_Form::everyMemberFoundByNameWithItsClass_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("className");
    // Spacer rows are skipped: without a name or an object they cannot be looked up.
    for (const Member &member : members)
        if (*member.name)
            QTest::newRow(member.name)
                << QString::fromLatin1(member.name) << QByteArray(member.className);
}

void tst_Form::everyMemberFoundByNameWithItsClass()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, className);

    QObject *member = byMember.value(name);
    QVERIFY(member);
    const QList<QObject *> found = window->findChildren<QObject *>(name);
    // Exactly one descendant may carry each name, and it must be the form's member itself.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first(), member);
    QCOMPARE(QByteArray(member->metaObject()->className()), className);

    if (auto *widget = qobject_cast<QWidget *>(member)) {
        // Widgets in nested layouts are still reparented to the central widget, so every widget
        // except centralWidget itself has the central widget as its parent.
        QCOMPARE(widget->parentWidget(),
                 widget == ui.centralWidget ? window.get() : ui.centralWidget);
    } else {
        QVERIFY(qobject_cast<QLayout *>(member));
        // Inner layouts belong to the layout they were inserted into.
        QCOMPARE(member->parent() == ui.centralWidget, member == ui.verticalLayout_4);
    }
}

void tst_Form::widgetsCreatedInMemberOrder()
{
    QStringList expected;
    // Expected order: the member table without spacers, layouts (class names ending in "Layout")
    // and centralWidget.
    for (const Member &member : members)
        if (*member.name && !QByteArray(member.className).endsWith("Layout") &&
            qstrcmp(member.name, "centralWidget") != 0)
            expected.append(QString::fromLatin1(member.name));

    QStringList created;
    for (const QWidget *widget : formWidgets(ui))
        created.append(widget->objectName());
    // 74 widgets sit under the central widget.
    QCOMPARE(created.size(), 74);
    QCOMPARE(created, expected);

    // The spacers are members but no objects, and nothing else carries a name.
    const QList<QObject *> all = window->findChildren<QObject *>();
    // Counts only objects that are the member stored under their own name; reaching 83, the size
    // of byMember, shows that every member is a descendant of the window.
    int named = 0;
    for (const QObject *object : all)
        if (byMember.contains(object->objectName()) &&
            byMember.value(object->objectName()) == object)
            ++named;
    QCOMPARE(named, 83);
}

void tst_Form::gridCells_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    // Cells of gridLayout in the order the widgets were added to it, not in row and column order;
    // e.g. labelSenAccZ is item 1 but sits at row 2, column 3.
    const struct
    {
        const char *name;
        int row, column;
    } live[] = {
        {"label_1", 2, 0},       {"labelSenAccZ", 2, 3}, {"labelSenAccX", 2, 1},
        {"labelBatVolt", 5, 2},  {"labelSenGyrY", 3, 2}, {"labelSenMagX", 4, 1},
        {"labelUsrAnglY", 1, 2}, {"labelSenAccM", 2, 4}, {"labelSenGyrX", 3, 1},
        {"labelSenGyrZ", 3, 3},  {"labelSenMagY", 4, 2}, {"labelUsrAnglX", 1, 1},
        {"label_3", 4, 0},       {"label_5", 5, 0},      {"labelSenMagZ", 4, 3},
        {"label_2", 3, 0},       {"label_4", 1, 0},      {"labelSenAccY", 2, 2},
        {"labelUsrAnglZ", 1, 3}, {"labelSenMagM", 4, 4}, {"labelSenGyrM", 3, 4},
        {"labelGbcMode", 5, 3},  {"labelGbcSens", 5, 4}, {"labelImuTemp", 5, 1},
    };
    // The same for gridLayoutParam, whose 25 cells fill rows 0 to 4 and columns 0 to 4.
    const struct
    {
        const char *name;
        int row, column;
    } param[] = {
        {"checkBoxRevsSens", 4, 1},
        {"doubleSpinBoxScalRoll", 0, 3},
        {"doubleSpinBoxScalHead", 2, 3},
        {"comboBoxChanHead", 2, 2},
        {"label_7", 0, 0},
        {"doubleSpinBoxZeroSens", 4, 4},
        {"comboBoxChanRoll", 0, 2},
        {"comboBoxChanPtch", 1, 2},
        {"comboBoxChanMode", 3, 2},
        {"comboBoxChanSens", 4, 2},
        {"doubleSpinBoxScalMode", 3, 3},
        {"checkBoxRevsRoll", 0, 1},
        {"doubleSpinBoxZeroMode", 3, 4},
        {"doubleSpinBoxZeroPtch", 1, 4},
        {"doubleSpinBoxZeroHead", 2, 4},
        {"doubleSpinBoxZeroRoll", 0, 4},
        {"doubleSpinBoxScalPtch", 1, 3},
        {"label_6", 1, 0},
        {"checkBoxRevsHead", 2, 1},
        {"checkBoxRevsMode", 3, 1},
        {"doubleSpinBoxScalSens", 4, 3},
        {"checkBoxRevsPtch", 1, 1},
        {"label_8", 2, 0},
        {"label_9", 3, 0},
        {"label_10", 4, 0},
    };
    // The running index is each widget's position in its table; it restarts at 0 for the second
    // grid.
    int index = 0;
    for (const auto &cell : live) {
        QTest::addRow("gridLayout %s", cell.name)
            << "gridLayout" << cell.name << index++ << cell.row << cell.column;
    }
    index = 0;
    for (const auto &cell : param) {
        QTest::addRow("gridLayoutParam %s", cell.name)
            << "gridLayoutParam" << cell.name << index++ << cell.row << cell.column;
    }
}

void tst_Form::gridCells()
{
    QFETCH(QString, layout);
    QFETCH(QString, widget);
    QFETCH(int, index);
    QFETCH(int, row);
    QFETCH(int, column);

    auto *grid = qobject_cast<QGridLayout *>(byMember.value(layout));
    auto *member = qobject_cast<QWidget *>(byMember.value(widget));
    QVERIFY(grid && member);
    // Inserted in member order: the layout index is the insertion order.
    QCOMPARE(grid->indexOf(member), index);
    // Starting at -1 means an output getItemPosition leaves unset shows up as a mismatch.
    int r = -1, c = -1, rowSpan = -1, columnSpan = -1;
    grid->getItemPosition(index, &r, &c, &rowSpan, &columnSpan);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    // Every cell spans exactly one row and one column.
    QCOMPARE(rowSpan, 1);
    QCOMPARE(columnSpan, 1);
    // No cell has an alignment of its own.
    QCOMPARE(grid->itemAt(index)->alignment(), Qt::Alignment());
}

void tst_Form::gridsHoldOnlyTheirCells()
{
    // Every item in both grids is a widget; neither holds a spacer or a nested layout.
    QCOMPARE(ui.gridLayoutParam->count(), 25);
    for (int i = 0; i < ui.gridLayoutParam->count(); ++i)
        QVERIFY(ui.gridLayoutParam->itemAt(i)->widget());

    QCOMPARE(ui.gridLayout->count(), 24);
    for (int i = 0; i < ui.gridLayout->count(); ++i)
        QVERIFY(ui.gridLayout->itemAt(i)->widget());
    // Row 0 of gridLayout and cell (1,4) are empty: 6 rows times 5 columns is 30 cells, minus 5
    // and minus 1 leaves the 24 filled ones.
    for (int column = 0; column < 5; ++column)
        QVERIFY(!ui.gridLayout->itemAtPosition(0, column));
    QVERIFY(!ui.gridLayout->itemAtPosition(1, 4));
    // rowCount is 6 even though row 0 is empty, because the highest filled row is 5.
    QCOMPARE(ui.gridLayout->rowCount(), 6);
    QCOMPARE(ui.gridLayout->columnCount(), 5);

    // No row or column in either grid has a stretch factor or a minimum size.
    for (QGridLayout *grid : {ui.gridLayout, ui.gridLayoutParam}) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            QCOMPARE(grid->rowStretch(row), 0);
            QCOMPARE(grid->rowMinimumHeight(row), 0);
        }
        for (int column = 0; column < grid->columnCount(); ++column) {
            QCOMPARE(grid->columnStretch(column), 0);
            QCOMPARE(grid->columnMinimumWidth(column), 0);
        }
    }
}

void tst_Form::boxLayoutItems_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("items"); // "-" is a spacer
    QTest::addColumn<QList<int>>("stretches");

    // The two halves of the top layout: the upper area and, below it, the status row with the
    // progress bar.
    QTest::newRow("verticalLayout_4")
        << "verticalLayout_4" << QStringList{"horizontalLayout", "verticalLayout"}
        << QList<int>{0, 0};
    QTest::newRow("horizontalLayout")
        << "horizontalLayout" << QStringList{"chartView", "verticalLayout_2", "verticalLayout_3"}
        << QList<int>{0, 0, 0};
    QTest::newRow("verticalLayout_2")
        << "verticalLayout_2" << QStringList{"quickWidget", "-", "gridLayout", "gridLayoutParam"}
        << QList<int>{0, 0, 0, 0};
    QTest::newRow("verticalLayout_3") << "verticalLayout_3"
                                      << QStringList{"comboBoxLang",
                                                     "comboBoxCom",
                                                     "pushButtonDebug",
                                                     "-",
                                                     "pushButtonOpenParam",
                                                     "pushButtonSaveParam",
                                                     "pushButtonUploadParam",
                                                     "pushButtonDownloadParam",
                                                     "pushButtonSaveFlash",
                                                     "-",
                                                     "pushButtonAcceCalib",
                                                     "pushButtonGyroCalib",
                                                     "pushButtonMagnCalib",
                                                     "pushButtonHeadCalib",
                                                     "pushButtonCaliReset",
                                                     "pushButtonQuitCalib",
                                                     "-",
                                                     "pushButtonAhrsGzero",
                                                     "-",
                                                     "comboBoxProt"}
                                      << QList<int>(20, 0);
    QTest::newRow("verticalLayout")
        << "verticalLayout" << QStringList{"horizontalLayout_2", "labelProg"} << QList<int>{0, 0};
    QTest::newRow("horizontalLayout_2") << "horizontalLayout_2"
                                        << QStringList{"labelMsg",
                                                       "labelCalErr",
                                                       "labelHwErr",
                                                       "labelVersion",
                                                       "pushButtonOpenFirmware",
                                                       "pushButtonUpgradeFirmware"}
                                        << QList<int>{10, 1, 1, 1, 1, 1};
}

void tst_Form::boxLayoutItems()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, items);
    QFETCH(QList<int>, stretches);

    auto *box = qobject_cast<QBoxLayout *>(byMember.value(layout));
    QVERIFY(box);
    QCOMPARE(box->count(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        QLayoutItem *item = box->itemAt(i);
        // No item has an alignment of its own, and each item's stretch is read back by its index.
        QCOMPARE(item->alignment(), Qt::Alignment());
        QCOMPARE(box->stretch(i), stretches.at(i));
        if (items.at(i) == QLatin1String("-")) {
            QSpacerItem *spacer = item->spacerItem();
            QVERIFY(spacer);
            // Every spacer has the same 20x40 hint with Minimum width and Expanding height, so it
            // can absorb vertical space.
            QCOMPARE(spacer->sizeHint(), QSize(20, 40));
            QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
            QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        } else if (item->layout()) {
            QCOMPARE(item->layout()->objectName(), items.at(i));
            // A nested layout must belong to the box it was added to, not to the central widget.
            QCOMPARE(item->layout()->parent(), box);
        } else {
            QVERIFY(item->widget());
            QCOMPARE(item->widget()->objectName(), items.at(i));
        }
    }
}

void tst_Form::layoutSpacing_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");

    QTest::newRow("horizontalLayout") << "horizontalLayout" << 6 << 6;
    QTest::newRow("gridLayout") << "gridLayout" << 2 << 2;
    // gridLayoutParam is the only layout here whose horizontal and vertical spacing differ.
    QTest::newRow("gridLayoutParam") << "gridLayoutParam" << 6 << 2;
    QTest::newRow("verticalLayout_3") << "verticalLayout_3" << 2 << 2;
    QTest::newRow("verticalLayout") << "verticalLayout" << 2 << 2;
    QTest::newRow("horizontalLayout_2") << "horizontalLayout_2" << 2 << 2;
}

void tst_Form::layoutSpacing()
{
    QFETCH(QString, layout);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);

    QObject *member = byMember.value(layout);
    // Grids report both spacings; a box layout has a single spacing, so the vertical column is not
    // used for it.
    if (auto *grid = qobject_cast<QGridLayout *>(member)) {
        QCOMPARE(grid->horizontalSpacing(), horizontal);
        QCOMPARE(grid->verticalSpacing(), vertical);
    } else {
        auto *box = qobject_cast<QBoxLayout *>(member);
        QVERIFY(box);
        QCOMPARE(box->spacing(), horizontal);
    }
}

void tst_Form::sizesPoliciesAndFrames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<int>("horizontalPolicy");
    QTest::addColumn<int>("verticalPolicy");
    // Rows for widgets that are not frames hold -1 in both frame columns.
    QTest::addColumn<int>("shape"); // -1: not a frame
    QTest::addColumn<int>("shadow");

    // QWIDGETSIZE_MAX in both directions is the maximum of a widget whose maximum size was never
    // set.
    const QSize none(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int fixed = QSizePolicy::Fixed;
    const int preferred = QSizePolicy::Preferred;
    const int minimum = QSizePolicy::Minimum;
    const int panel = QFrame::Panel;
    const int sunken = QFrame::Sunken;
    const int noFrame = QFrame::NoFrame;
    const int plain = QFrame::Plain;

    // Value labels have min and max both 69x21, so their size is fixed, and a sunken panel frame.
    QTest::newRow("value label labelUsrAnglX")
        << "labelUsrAnglX" << QSize(69, 21) << QSize(69, 21) << fixed << fixed << panel << sunken;
    QTest::newRow("value label labelGbcSens")
        << "labelGbcSens" << QSize(69, 21) << QSize(69, 21) << fixed << fixed << panel << sunken;
    QTest::newRow("grid title label_4")
        << "label_4" << QSize(36, 21) << QSize(36, 21) << fixed << fixed << noFrame << plain;
    QTest::newRow("parameter title label_10")
        << "label_10" << QSize(45, 21) << QSize(45, 21) << fixed << fixed << noFrame << plain;
    QTest::newRow("reverse flag checkBoxRevsMode")
        << "checkBoxRevsMode" << QSize(15, 15) << QSize(15, 15) << fixed << fixed << -1 << -1;
    QTest::newRow("channel comboBoxChanPtch")
        << "comboBoxChanPtch" << QSize(70, 24) << QSize(70, 24) << fixed << fixed << -1 << -1;
    QTest::newRow("scale doubleSpinBoxScalSens")
        << "doubleSpinBoxScalSens" << QSize(85, 24) << QSize(85, 24) << fixed << fixed << -1 << -1;
    QTest::newRow("zero doubleSpinBoxZeroRoll")
        << "doubleSpinBoxZeroRoll" << QSize(90, 24) << QSize(90, 24) << fixed << fixed << -1 << -1;
    // Class default policy of a combo box.
    QTest::newRow("selector comboBoxCom")
        << "comboBoxCom" << QSize(130, 24) << QSize(130, 24) << preferred << fixed << -1 << -1;
    QTest::newRow("protocol comboBoxProt")
        << "comboBoxProt" << QSize(130, 24) << QSize(130, 24) << preferred << fixed << -1 << -1;
    // Class default policy of a push button.
    QTest::newRow("pushButtonDebug")
        << "pushButtonDebug" << QSize(130, 28) << QSize(130, 28) << minimum << fixed << -1 << -1;
    QTest::newRow("command pushButtonCaliReset") << "pushButtonCaliReset" << QSize(130, 28)
                                                 << QSize(130, 28) << minimum << fixed << -1 << -1;
    // labelMsg keeps the unset minimum and maximum, so it can grow with its stretch of 10.
    QTest::newRow("labelMsg") << "labelMsg" << QSize(0, 0) << none << preferred << preferred
                              << panel << sunken;
    QTest::newRow("indicator labelHwErr") << "labelHwErr" << QSize(70, 26) << QSize(70, 26)
                                          << preferred << preferred << panel << sunken;
    QTest::newRow("pushButtonUpgradeFirmware") << "pushButtonUpgradeFirmware" << QSize(64, 26)
                                               << QSize(64, 26) << minimum << fixed << -1 << -1;
    // The progress bar is fixed at 5 pixels high but may take any width.
    QTest::newRow("labelProg") << "labelProg" << QSize(0, 5) << QSize(QWIDGETSIZE_MAX, 5)
                               << preferred << preferred << panel << sunken;
    // Once laid out, the view raises its own minimum height to its chart's.
    QTest::newRow("chartView") << "chartView" << QSize(330, -1) << none
                               << int(QSizePolicy::Expanding) << int(QSizePolicy::Expanding) << -1
                               << -1;
    QTest::newRow("quickWidget") << "quickWidget" << QSize(330, 220) << QSize(330, 220) << preferred
                                 << preferred << -1 << -1;
}

void tst_Form::sizesPoliciesAndFrames()
{
    QFETCH(QString, name);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QFETCH(int, horizontalPolicy);
    QFETCH(int, verticalPolicy);
    QFETCH(int, shape);
    QFETCH(int, shadow);

    auto *widget = qobject_cast<QWidget *>(byMember.value(name));
    QVERIFY(widget);
    // For the chart view only the minimum width is compared.
    if (minimum.height() < 0)
        QCOMPARE(widget->minimumWidth(), minimum.width());
    else
        QCOMPARE(widget->minimumSize(), minimum);
    QCOMPARE(widget->maximumSize(), maximum);
    const QSizePolicy policy = widget->sizePolicy();
    QCOMPARE(int(policy.horizontalPolicy()), horizontalPolicy);
    QCOMPARE(int(policy.verticalPolicy()), verticalPolicy);
    // No widget here has a size-policy stretch.
    QCOMPARE(policy.horizontalStretch(), 0);
    QCOMPARE(policy.verticalStretch(), 0);
    if (shape >= 0) {
        auto *frame = qobject_cast<QFrame *>(widget);
        QVERIFY(frame);
        QCOMPARE(int(frame->frameShape()), shape);
        QCOMPARE(int(frame->frameShadow()), shadow);
        // Every framed widget keeps a line width of 1.
        QCOMPARE(frame->lineWidth(), 1);
    }
}

void tst_Form::nothingElseSetOnWidgets()
{
    // Covers only the direct widget children of the central widget, which are all 74 form widgets.
    const QList<QWidget *> widgets = formWidgets(ui);
    for (const QWidget *widget : widgets) {
        const QString name = widget->objectName();
        QVERIFY2(!widget->testAttribute(Qt::WA_SetFont), qPrintable(name));
        QVERIFY2(!widget->testAttribute(Qt::WA_SetStyle), qPrintable(name));
        QVERIFY2(widget->toolTip().isEmpty(), qPrintable(name));
        QVERIFY2(widget->styleSheet().isEmpty(), qPrintable(name));
        QVERIFY2(widget->isEnabled(), qPrintable(name));
        QVERIFY2(!widget->isHidden(), qPrintable(name));
        // Only the checkBoxRevs boxes are right to left; every other widget is left to right.
        QCOMPARE(widget->layoutDirection(), name.startsWith(QLatin1String("checkBoxRevs"))
                                                ? Qt::RightToLeft
                                                : Qt::LeftToRight);
        if (auto *label = qobject_cast<const QLabel *>(widget)) {
            QVERIFY2(!label->wordWrap(), qPrintable(name));
            // Labels named label_ are the titles and are centred; the value and status labels are
            // left-aligned and vertically centred.
            const bool title = name.startsWith(QLatin1String("label_"));
            QCOMPARE(label->alignment(), title ? Qt::Alignment(Qt::AlignCenter)
                                               : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        }
        if (auto *combo = qobject_cast<const QComboBox *>(widget))
            QVERIFY2(combo->count() == 0, qPrintable(name));
    }
    // The chart view keeps its class's frame.
    const QChartView plainView;
    QCOMPARE(ui.chartView->frameShape(), plainView.frameShape());
    QCOMPARE(ui.chartView->frameShadow(), plainView.frameShadow());
    // The value boxes keep the class's range.
    QCOMPARE(ui.doubleSpinBoxScalRoll->minimum(), QDoubleSpinBox().minimum());
    QCOMPARE(ui.doubleSpinBoxZeroSens->maximum(), QDoubleSpinBox().maximum());
}

void tst_Form::textsRightAfterSetup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    // The value labels, all of which start out showing "0".
    const char *const values[] = {
        "labelUsrAnglX", "labelUsrAnglY", "labelUsrAnglZ", "labelSenAccX", "labelSenAccY",
        "labelSenAccZ",  "labelSenAccM",  "labelSenGyrX",  "labelSenGyrY", "labelSenGyrZ",
        "labelSenGyrM",  "labelSenMagX",  "labelSenMagY",  "labelSenMagZ", "labelSenMagM",
        "labelImuTemp",  "labelBatVolt",  "labelGbcMode",  "labelGbcSens",
    };
    for (const char *name : values)
        QTest::newRow(name) << name << "0";
    QTest::newRow("label_1") << "label_1"
                             << "ACCE";
    QTest::newRow("label_2") << "label_2"
                             << "GYRO";
    QTest::newRow("label_3") << "label_3"
                             << "MAGN";
    QTest::newRow("label_4") << "label_4"
                             << "ANGL";
    QTest::newRow("label_5") << "label_5"
                             << "MISC";
    QTest::newRow("pushButtonDebug") << "pushButtonDebug"
                                     << "Debug Button";
    // Widgets whose text is empty right after setup.
    for (const char *name :
         {"labelMsg", "labelCalErr", "labelHwErr", "labelVersion", "labelProg", "checkBoxRevsRoll",
          "checkBoxRevsPtch", "checkBoxRevsHead", "checkBoxRevsMode", "checkBoxRevsSens"})
        QTest::newRow(name) << name << "";
    // The translated texts come last; with no translator installed, each shows its English source
    // text.
    for (const auto &entry : translatedTexts)
        QTest::newRow(entry[0]) << entry[0] << entry[1];
}

void tst_Form::textsRightAfterSetup()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    QObject *member = byMember.value(name);
    QVERIFY(member);
    // Reads the Qt text property, so one check works for labels, buttons, check boxes and the
    // progress bar.
    QCOMPARE(member->property("text").toString(), text);
}

void tst_Form::retranslateSetsOnlyItsTexts()
{
    QMainWindow fresh;
    Ui::MainWindow form;
    form.setupUi(&fresh);
    // Snapshot taken before any translator is installed, used as the baseline for both comparisons
    // below.
    const QHash<QString, QString> before = textsOf(fresh);

    RecordingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    form.retranslateUi(&fresh);
    // Removed right away, so the next retranslateUi call runs without it.
    QCoreApplication::removeTranslator(&translator);

    const QList<RecordingTranslator::Call> calls = translator.formCalls();
    // Exactly the 19 texts of translatedTexts are translated, in the table's order, each with no
    // disambiguation and n = -1.
    QCOMPARE(calls.size(), int(std::size(translatedTexts)));
    for (int i = 0; i < calls.size(); ++i) {
        const RecordingTranslator::Call &call = calls.at(i);
        QCOMPARE(call.context, QByteArray("MainWindow"));
        QCOMPARE(call.source, QByteArray(translatedTexts[i][1]));
        QVERIFY(!call.hasDisambiguation);
        QCOMPARE(call.n, -1);
    }

    // Only those 19 texts change to their bracketed form; every other text and the window title
    // must stay as before.
    QHash<QString, QString> expected = before;
    for (const auto &entry : translatedTexts)
        expected.insert(entry[0], QStringLiteral("<%1>").arg(entry[1]));
    QCOMPARE(textsOf(fresh), expected);

    // Without the catalogue, a further call puts the English texts back.
    form.retranslateUi(&fresh);
    QCOMPARE(textsOf(fresh), before);
}

void tst_Form::setupTranslatesOnlyThroughRetranslate()
{
    RecordingTranslator translator;
    // Installed before setupUi, so any text that setupUi translates is recorded too.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QMainWindow fresh;
    Ui::MainWindow form;
    form.setupUi(&fresh);
    QCoreApplication::removeTranslator(&translator);

    QStringList asked;
    for (const RecordingTranslator::Call &call : translator.formCalls())
        asked.append(QString::fromUtf8(call.source));
    QStringList expected;
    for (const auto &entry : translatedTexts)
        expected.append(QString::fromUtf8(entry[1]));
    // setupUi asks for exactly the texts that retranslateUi translates, in the same order and with
    // none added.
    QCOMPARE(asked, expected);
    QCOMPARE(form.label_7->text(), QStringLiteral("<ROLL>"));
    // label_4 and the debug button keep their plain text, so their text is set without going
    // through translation.
    QCOMPARE(form.label_4->text(), QStringLiteral("ANGL"));
    QCOMPARE(form.pushButtonDebug->text(), QStringLiteral("Debug Button"));
}

void tst_Form::slotsConnectedByNameOnly()
{
    // A window with a slot named after a form object gets it connected by setupUi.
    AutoConnectWindow autoWindow;
    Ui::MainWindow autoForm;
    autoForm.setupUi(&autoWindow);
    // mouseClick needs a widget that is shown and exposed for the click to arrive.
    autoWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&autoWindow));
    QTest::mouseClick(autoForm.pushButtonDebug, Qt::LeftButton);
    // One click calls the slot exactly once, so setupUi connected it once.
    QCOMPARE(autoWindow.debugClicks, 1);

    // The plain window has no such slot: clicking anything changes nothing.
    const QHash<QString, QString> before = textsOf(*window);
    const int topLevels = QApplication::topLevelWidgets().size();
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    // 20 buttons: 15 push buttons and 5 check boxes, since QAbstractButton covers both.
    QCOMPARE(buttons.size(), 20);
    for (QAbstractButton *button : buttons)
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // Lets any events posted by the clicks run before the state is compared.
    QCoreApplication::processEvents();
    QCOMPARE(textsOf(*window), before);
    // No click opened a new top-level window.
    QCOMPARE(QApplication::topLevelWidgets().size(), topLevels);
    for (QAbstractButton *button : buttons)
        QVERIFY(button->isEnabled() && button->isVisible());
    for (QCheckBox *box : window->findChildren<QCheckBox *>()) {
        // Only the click itself toggled the box.
        QVERIFY(box->isChecked());
        // Unchecking puts each box back to the state it had before its single click, so the shared
        // window is left as setupUi made it.
        box->setChecked(false);
    }
}

QTEST_MAIN(tst_Form)
#include "tst_form.moc"
