// The compiled-in style sheet, its icons and the translation catalogues, checked through the
// resource system as the program reaches them, with the sheet applied to real widgets.

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Every file the icon directory must hold, without the .png suffix. Both the per-icon test and the
// directory listing test read this list, so an icon added to the resources must be added here too.
const QStringList iconNames = {
    "branch_closed",
    "branch_closed_disabled",
    "branch_opened",
    "branch_opened_disabled",
    "checkbox_checked",
    "checkbox_checked_disabled",
    "checkbox_checked_hover",
    "checkbox_checked_with_bg",
    "checkbox_checked_with_bg_disabled",
    "checkbox_checked_with_bg_hover",
    "checkbox_indeterminate",
    "checkbox_indeterminate_disabled",
    "checkbox_indeterminate_hover",
    "checkbox_unchecked",
    "checkbox_unchecked_disabled",
    "checkbox_unchecked_hover",
    "checkbox_unchecked_with_bg",
    "checkbox_unchecked_with_bg_disabled",
    "checkbox_unchecked_with_bg_hover",
    "close",
    "close_disabled",
    "close_tab_disabled",
    "close_tab_selected",
    "close_tab_unselected",
    "combo_box_down_arrow",
    "combo_box_down_arrow_disabled",
    "dark_close",
    "dock_widget_lock",
    "dock_widget_lock_disabled",
    "ngtv_sign",
    "ngtv_sign_disabled",
    "ngtv_sign_hover",
    "pstv_sign",
    "pstv_sign_disabled",
    "pstv_sign_hover",
    "radio_button_off",
    "radio_button_off_disabled",
    "radio_button_off_hover",
    "radio_button_on",
    "radio_button_on_disabled",
    "radio_button_on_hover",
    "size_grip",
    "slider_handle",
    "slider_handle_disabled",
    "slider_handle_hover",
};

// Icons that are shipped but that no rule of the theme uses.
const QSet<QString> unusedIcons = {"close_tab_disabled", "dark_close"};

// Kept sorted, since it is compared with a sorted directory listing.
const QStringList qtCatalogues = {
    "qtbase_zh_CN.qm",     "qtconnectivity_zh_CN.qm", "qtdeclarative_zh_CN.qm",
    "qtlocation_zh_CN.qm", "qtmultimedia_zh_CN.qm",
};

// Empty when the resource cannot be opened; initTestCase fails in that case, so the later tests
// can rely on the bytes being there.
QByteArray styleSheetBytes()
{
    QFile file(":/stylesheets/main.qss");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString styleSheetText()
{
    QStringDecoder decoder(QStringDecoder::Utf8); // drops the leading BOM
    return decoder(styleSheetBytes());
}

// The rules of a style sheet in order, comments dropped and whitespace at both ends trimmed.
QStringList rulesOf(const QString &sheet, int count)
{
    QStringList rules;
    QString current;
    for (int i = 0; i < sheet.size() && rules.size() < count; ++i) {
        if (sheet.mid(i, 2) == "/*") {
            const int end = sheet.indexOf("*/", i + 2);
            i = end < 0 ? sheet.size() : end + 1;
            continue;
        }
        current += sheet.at(i);
        if (sheet.at(i) == '}') {
            rules << current.trimmed();
            current.clear();
        }
    }
    return rules;
}

// Filled by captureWarnings for the whole run; the parse-warning test clears it before it applies
// the sheet.
QStringList capturedWarnings;
QtMessageHandler previousHandler = nullptr;

// Records warnings and criticals, then hands every message on to the handler that was installed
// before, so normal output still appears.
void captureWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        capturedWarnings << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

// Strong red with little green or blue. A pixel whose channels are about equal, like the theme's
// grey text, can never match.
bool isRed(QRgb c)
{
    return qRed(c) >= 200 && qGreen(c) <= 60 && qBlue(c) <= 60;
}

// Counts the pixels for which match holds; with isRed it measures how much red text a grab shows.
int countPixels(const QImage &image, bool (*match)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixel(x, y)) ? 1 : 0;
    return n;
}

QImage grabbed(QWidget &w)
{
    // Converted to RGB32 so that pixel values compare the same whatever format grab returns.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class tst_Resources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void iconExistsAs48x48WithAlpha_data();
    void iconExistsAs48x48WithAlpha();
    void iconDirectoryHoldsExactlyTheIcons();

    void styleSheetStartsWithBomAndLogicRules();
    void everyUrlNamesAnExistingResource();
    void everyIconButTheSpareOnesIsUsed();
    void styleSheetAppliesWithoutParseWarnings();
    void sheetFontReachesWidgets();
    void chineseTextHasGlyphsInSheetFont();
    void themeColours_data();
    void themeColours();
    void stateMarksEnabledTextRed_data();
    void stateMarksEnabledTextRed();

    void catalogueTranslatesEveryMessage_data();
    void catalogueTranslatesEveryMessage();
    void catalogueLeavesOtherTextsAlone_data();
    void catalogueLeavesOtherTextsAlone();
    void translationsDirectoryHoldsOneFileAndQt5();
    void qtCataloguesArePresentAndLoad();
};

void tst_Resources::initTestCase()
{
    // Installed once for the whole run; the previous handler is kept so that messages are still
    // passed on.
    previousHandler = qInstallMessageHandler(captureWarnings);
    // Fails the whole run early when the sheet resource is missing.
    QVERIFY(!styleSheetBytes().isEmpty());
}

void tst_Resources::cleanup()
{
    // Leaves the application unstyled for the next test, since several tests apply the sheet
    // globally.
    qApp->setStyleSheet(QString());
}

void tst_Resources::iconExistsAs48x48WithAlpha_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : iconNames)
        QTest::newRow(qPrintable(name)) << name;
}

void tst_Resources::iconExistsAs48x48WithAlpha()
{
    QFETCH(QString, name);
    const QString path = ":/stylesheets/images/" + name + ".png";
    // The path is printed when the check fails.
    QVERIFY2(QFile::exists(path), qPrintable(path));

    QImage image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(48, 48));
    QVERIFY(image.hasAlphaChannel());

    // A flat icon on a transparent ground: clear corners, something opaque drawn.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Both top corners must be fully transparent.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(47, 0)), 0);
    int opaque = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
    // More than 40 of the 2304 pixels must be fully opaque, so an empty transparent image fails.
    QVERIFY2(opaque > 40, qPrintable(QString::number(opaque)));
}

void tst_Resources::iconDirectoryHoldsExactlyTheIcons()
{
    QStringList expected;
    for (const QString &name : iconNames)
        expected << name + ".png";
    expected.sort();
    QStringList entries =
        QDir(":/stylesheets/images/").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    entries.sort();
    // Both lists are sorted, so the comparison fails on a missing file and on an extra one alike.
    QCOMPARE(entries, expected);
}

void tst_Resources::styleSheetStartsWithBomAndLogicRules()
{
    const QByteArray bytes = styleSheetBytes();
    // The UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // No NUL byte anywhere, which would point to a UTF-16 file.
    QVERIFY(!bytes.contains('\0'));

    // Strict decoding: an invalid UTF-8 sequence anywhere would show as a conversion error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // mid(3) skips the byte order mark, so it does not become the first character of the text.
    const QString text = decoder(bytes.mid(3));
    QVERIFY(!decoder.hasError());

    // The first five rules verbatim and in order. The state rule matches a widget whose state
    // property holds the string 1 while the widget is enabled.
    const QStringList expected = {
        R"(*{font:11pt "Consolas";})",
        R"(*:enabled[state="1"]{color:rgb(255, 0, 0);})",
        R"(ProgressBar#labelProg{color:rgb(7, 192, 41);})",
        R"(ProgressBar#labelProg[state="1"]{color:rgb(4, 131, 25);})",
        R"(ChartView#chartView{border:1px solid lightgray;})",
    };
    QCOMPARE(rulesOf(text, 5), expected);
    // Nothing, not even a comment, comes before the first rule.
    QVERIFY(text.startsWith(expected.first()));
}

void tst_Resources::everyUrlNamesAnExistingResource()
{
    const QString sheet = styleSheetText();
    // Captures the text between url( and the first ) after it.
    static const QRegularExpression url(R"(url\(([^)]*)\))");
    int count = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString target = it.next().captured(1).trimmed();
        // Each target must be in the icon directory, exist and decode as an image. count > 0
        // afterwards shows that the expression matched at all.
        QVERIFY2(target.startsWith(":stylesheets/images/"), qPrintable(target));
        QVERIFY2(QFile::exists(target), qPrintable(target));
        QVERIFY2(!QImage(target).isNull(), qPrintable(target));
        ++count;
    }
    QVERIFY(count > 0);
}

void tst_Resources::everyIconButTheSpareOnesIsUsed()
{
    const QString sheet = styleSheetText();
    for (const QString &name : iconNames) {
        // Searched in exactly the form url(:stylesheets/images/NAME.png) with no spaces inside.
        const bool used = sheet.contains("url(:stylesheets/images/" + name + ".png)");
        // used must differ from being listed as spare: a spare icon that a rule uses fails just as
        // a regular icon that no rule uses does.
        QVERIFY2(used != unusedIcons.contains(name), qPrintable(name));
    }
}

void tst_Resources::styleSheetAppliesWithoutParseWarnings()
{
    // Cleared so that warnings from earlier tests do not count.
    capturedWarnings.clear();
    qApp->setStyleSheet(styleSheetText());

    // One of each widget class the theme styles, shown and painted, so every rule is parsed
    // and matched at least once.
    QMainWindow window;
    window.menuBar()->addMenu("File")->addAction("Open");
    QMenu *menu = window.menuBar()->addMenu("View");
    QAction *checkable = menu->addAction("Checkable");
    checkable->setCheckable(true);
    menu->addSeparator();
    window.addToolBar("Tools")->addAction("Tool");
    window.statusBar()->showMessage("status");
    window.statusBar()->setSizeGripEnabled(true);
    auto *dock = new QDockWidget("Dock", &window);
    dock->setWidget(new QLabel("docked"));
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);

    auto *tabs = new QTabWidget;
    tabs->setTabsClosable(true);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLineEdit("line"));
    layout->addWidget(new QTextEdit("text"));
    layout->addWidget(new QPlainTextEdit("plain"));
    layout->addWidget(new QPushButton("push"));
    auto *flat = new QPushButton("flat");
    flat->setFlat(true);
    layout->addWidget(flat);
    layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    layout->addWidget(new QToolButton);
    auto *combo = new QComboBox;
    combo->addItems({"one", "two"});
    layout->addWidget(combo);
    layout->addWidget(new QSpinBox);
    layout->addWidget(new QDoubleSpinBox);
    auto *check = new QCheckBox("check");
    check->setTristate(true);
    check->setCheckState(Qt::PartiallyChecked);
    layout->addWidget(check);
    layout->addWidget(new QRadioButton("radio"));
    auto *progress = new QProgressBar;
    progress->setValue(40);
    layout->addWidget(progress);
    layout->addWidget(new QSlider(Qt::Horizontal));
    layout->addWidget(new QScrollBar(Qt::Horizontal));
    auto *group = new QGroupBox("group");
    group->setCheckable(true);
    layout->addWidget(group);
    tabs->addTab(page, "Widgets");

    auto *tree = new QTreeWidget;
    auto *parent = new QTreeWidgetItem(tree, {"parent"});
    new QTreeWidgetItem(parent, {"child"});
    tabs->addTab(tree, "Tree");
    auto *list = new QListWidget;
    list->addItems({"a", "b"});
    tabs->addTab(list, "List");
    tabs->addTab(new QTableWidget(3, 3), "Table");
    auto *toolBox = new QToolBox;
    toolBox->addItem(new QLabel("first"), "First");
    toolBox->addItem(new QLabel("second"), "Second");
    tabs->addTab(toolBox, "ToolBox");
    tabs->addTab(new QCalendarWidget, "Calendar");
    window.setCentralWidget(tabs);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A grab paints only the current page, so each tab is made current in turn.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        window.grab();
    }
    // The menu is never opened, so it is grabbed on its own to be styled and painted.
    menu->grab();

    for (const QString &message : std::as_const(capturedWarnings)) {
        // Sheet parse errors contain "Could not parse"; the second check rejects any other message
        // that mentions style.
        QVERIFY2(!message.contains("Could not parse", Qt::CaseInsensitive), qPrintable(message));
        QVERIFY2(!message.contains("style", Qt::CaseInsensitive), qPrintable(message));
    }
}

void tst_Resources::sheetFontReachesWidgets()
{
    qApp->setStyleSheet(styleSheetText());
    QLabel label("text");
    QPushButton button("button");
    // A label and a button, so the universal rule is seen reaching more than one widget class.
    for (QWidget *w : {static_cast<QWidget *>(&label), static_cast<QWidget *>(&button)}) {
        // ensurePolished applies the sheet without showing the widget.
        w->ensurePolished();
        // QFont keeps the requested family name even where the system lacks that font, so this
        // checks the sheet and not the installed fonts.
        QCOMPARE(w->font().family(), QString("Consolas"));
        QCOMPARE(w->font().pointSize(), 11);
    }
}

// The sheet names a font that Linux does not have; whatever fontconfig puts in its place
// must still draw the Chinese texts of the catalogue, not empty boxes.
void tst_Resources::chineseTextHasGlyphsInSheetFont()
{
    qApp->setStyleSheet(styleSheetText());
    QLabel label;
    label.ensurePolished();

    // Texts from the catalogue, mixed with ASCII spaces and dots.
    const QString text = QString::fromUtf8("简体中文 正在校准陀螺仪... 确认执行操作？");
    QTextLayout layout(text, label.font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun &run : runs) {
        // Glyph index 0 is a font's missing-glyph box, so every character must map to another
        // index.
        for (quint32 index : run.glyphIndexes()) {
            QVERIFY2(index != 0, qPrintable(run.rawFont().familyName()));
            ++glyphs;
        }
    }
    // Each character here is one UTF-16 unit and gives one glyph, so a dropped character shows as
    // a shorter count.
    QCOMPARE(glyphs, text.size());
}

void tst_Resources::themeColours_data()
{
    QTest::addColumn<QString>("widgetClass");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("colour");

    // Expected sheet colours in RGB. The disabled rows check the sheet's colour for a disabled
    // widget of that class.
    QTest::newRow("window background") << "QWidget" << true << QColor(59, 59, 59);
    QTest::newRow("line edit field") << "QLineEdit" << true << QColor(36, 36, 36);
    QTest::newRow("line edit disabled") << "QLineEdit" << false << QColor(72, 72, 72);
    QTest::newRow("combo box field") << "QComboBox" << true << QColor(36, 36, 36);
    QTest::newRow("spin box field") << "QDoubleSpinBox" << true << QColor(36, 36, 36);
    QTest::newRow("button accent") << "QPushButton" << true << QColor(31, 163, 70);
    QTest::newRow("button disabled") << "QPushButton" << false << QColor(110, 110, 110);
    QTest::newRow("status bar") << "QStatusBar" << true << QColor(72, 72, 72);
}

// The centre of an empty widget shows its background as the theme paints it.
void tst_Resources::themeColours()
{
    QFETCH(QString, widgetClass);
    QFETCH(bool, enabled);
    QFETCH(QColor, colour);

    qApp->setStyleSheet(styleSheetText());
    // A fixed host without a layout, so the child keeps its 180 by 40 geometry.
    QWidget host;
    host.setFixedSize(200, 60);
    QWidget *w = nullptr;
    if (widgetClass == "QLineEdit")
        w = new QLineEdit(&host);
    else if (widgetClass == "QComboBox")
        w = new QComboBox(&host);
    else if (widgetClass == "QDoubleSpinBox")
        w = new QDoubleSpinBox(&host);
    else if (widgetClass == "QPushButton")
        w = new QPushButton(&host);
    else if (widgetClass == "QStatusBar")
        w = new QStatusBar(&host);
    else
        w = new QWidget(&host);
    w->setGeometry(10, 10, 180, 40);
    w->setEnabled(enabled);
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(w))
        spin->setSpecialValueText(" "); // no digits in the sampled spot
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // Only the child is grabbed. Its centre, (90, 20) for a 180 by 40 grab, lies away from borders
    // and text.
    const QImage image = grabbed(*w);
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    QCOMPARE(centre, colour);
}

void tst_Resources::stateMarksEnabledTextRed_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<bool>("red");

    QTest::newRow("enabled, state 1") << true << QVariant("1") << true;
    QTest::newRow("enabled, state 0") << true << QVariant("0") << false;
    QTest::newRow("enabled, no state") << true << QVariant() << false;
    QTest::newRow("disabled, state 1") << false << QVariant("1") << false;
}

void tst_Resources::stateMarksEnabledTextRed()
{
    QFETCH(bool, enabled);
    QFETCH(QVariant, state);
    QFETCH(bool, red);

    qApp->setStyleSheet(styleSheetText());
    QLabel label("ALERT ALERT");
    label.setFixedSize(240, 40);
    // Set before showing, so the first polish already sees the enabled state.
    label.setEnabled(enabled);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));

    // Set after the first polish and re-polished, the way the status display changes it.
    label.setProperty("state", state);
    // A property changed after the first polish does not restyle the widget until it is unpolished
    // and polished again.
    label.style()->unpolish(&label);
    label.style()->polish(&label);

    const QImage image = grabbed(label);
    const int redPixels = countPixels(image, isRed);
    if (red) {
        // More than 20 red pixels show the text was actually drawn red, not only that the palette
        // changed.
        QVERIFY2(redPixels > 20, qPrintable(QString::number(redPixels)));
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    } else {
        QCOMPARE(redPixels, 0);
        // The theme's text colours when the red rule does not apply; a disabled label with state 1
        // stays grey because the rule requires :enabled.
        const QColor expected = enabled ? QColor(245, 245, 245) : QColor(196, 196, 196);
        QCOMPARE(label.palette().color(label.isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText),
                 expected);
    }
}

void tst_Resources::catalogueTranslatesEveryMessage_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chinese");

    // Every message of the catalogue with its expected translation.
    const char *const rows[][2] = {
        {"Acce Calib", "加速度校准"},
        {"Accelerometer Calibration Failed", "加速度校准失败"},
        {"Accelerometer Calibration Successful", "加速度校准成功"},
        {"Ahrs Gzero", "姿态角归零"},
        {"Ahrs Reset To Zero ...", "正在归零姿态角..."},
        {"Ahrs Reset To Zero Failed", "姿态角归零失败"},
        {"Ahrs Reset To Zero Successful", "姿态角归零成功"},
        {"R47 Gimbal", "R47云台"},
        {"Cali Reset", "校准值复位"},
        {"Calibrating Accelerometer ...", "正在校准加速度..."},
        {"Calibrating Gyroscope ...", "正在校准陀螺仪..."},
        {"Calibrating Heading ...", "正在校准指向轴..."},
        {"Calibrating Magnetometer ...", "正在校准磁罗盘..."},
        {"Calibration Quited Failed", "当前校准退出失败"},
        {"Calibration Quited Successful", "当前校准退出成功"},
        {"Calibration Resets Failed", "校准值复位失败"},
        {"Calibration Resets Successful", "校准值复位成功"},
        {"Cancel", "取消"},
        {"Channel", "通道"},
        {"Communication Protocol Mismatch", "通信协议不匹配"},
        {"Confirm execution ?", "确认执行操作？"},
        {"Download Param", "下载参数"},
        {"Downloading Parameters ...", "正在下载参数..."},
        {"Firmware Opened Successful", "固件打开成功"},
        {"Firmware Upgrade Failed", "固件升级失败"},
        {"Firmware Upgrade Running ...", "正在升级固件..."},
        {"Firmware Upgrade Successful", "固件升级成功"},
        {"Gyro Calib", "陀螺仪校准"},
        {"Gyroscope Calibration Failed", "陀螺仪校准失败"},
        {"Gyroscope Calibration Successful", "陀螺仪校准成功"},
        {"Head Calib", "指向轴校准"},
        {"Heading Calibration Failed", "指向轴校准失败"},
        {"Heading Calibration Successful", "指向轴校准成功"},
        {"MODE", "模式"},
        {"Magn Calib", "磁罗盘校准"},
        {"Magnetometer Calibration Failed", "磁罗盘校准失败"},
        {"Magnetometer Calibration Successful", "磁罗盘校准成功"},
        {"Open", "打开"},
        {"Open Param", "打开参数"},
        {"PITCH", "俯仰"},
        {"PPM Module", "PPM模块"},
        {"PWM Gimbal", "PWM云台"},
        {"Parameter Download Successful", "参数下载成功"},
        {"Parameter Open Failed", "参数打开失败"},
        {"Parameter Opened Successful", "参数打开成功"},
        {"Parameter Save Failed", "参数保存失败"},
        {"Parameter Saved Successful", "参数保存成功"},
        {"Parameter Upload Successful", "参数上传成功"},
        {"Quit Calib", "退出当前校准"},
        {"Quiting Calibration ...", "正在退出当前校准..."},
        {"ROLL", "滚转"},
        {"Resetting Calibration ...", "正在复位校准值..."},
        {"Reverse", "反向"},
        {"SENS", "灵敏度"},
        {"Save Flash", "烧写参数"},
        {"Save Param", "保存参数"},
        {"Save Parameter To Flash Failed", "参数烧写失败"},
        {"Save Parameter To Flash Successful", "参数烧写成功"},
        {"Saving Parameter To Flash ...", "正在烧写参数..."},
        {"Scale", "倍率"},
        {"Serial Port Open Failed", "串口打开失败"},
        {"Serial Port Transmit Error", "串口传输错误"},
        {"Setup Device ID Failed", "编号设置失败"},
        {"Setup Device ID Running ...", "正在设置编号..."},
        {"Setup Device ID Successful", "编号设置成功"},
        {"Start Debug", "开始调试"},
        {"Stop Debug", "停止调试"},
        {"TEMP", "温度"},
        {"Upgrade", "升级"},
        {"Upload Param", "上传参数"},
        {"Uploading Parameters ...", "正在上传参数..."},
        {"VOLT", "电压"},
        {"YAW", "指向"},
        {"Zero", "中立点"},
    };
    // Pins the row count at 74, so a row removed from the table does not pass unnoticed.
    QCOMPARE(int(std::size(rows)), 74);
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]);
}

void tst_Resources::catalogueTranslatesEveryMessage()
{
    QFETCH(QString, source);
    QFETCH(QString, chinese);

    QTranslator translator;
    // The same resource copy of the catalogue that the program loads.
    QVERIFY(translator.load(":/translations/main_zh_CN.qm"));
    QCOMPARE(translator.language(), QString("zh_CN"));
    QCOMPARE(translator.translate("MainWindow", source.toUtf8().constData()), chinese);
    // Every message lives in the one context.
    QVERIFY(translator.translate("QObject", source.toUtf8().constData()).isEmpty());

    // Installed, it reaches tr() of the window's context.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCOMPARE(QCoreApplication::translate("MainWindow", source.toUtf8().constData()), chinese);
    // Removed before the translator goes out of scope, so each row starts with none installed.
    QCoreApplication::removeTranslator(&translator);
}

void tst_Resources::catalogueLeavesOtherTextsAlone_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("fixed label") << "ANGL";
    QTest::newRow("form caption") << "Debug Button";
    QTest::newRow("language name") << "English";
    QTest::newRow("chinese language name") << QString::fromUtf8("简体中文");
    QTest::newRow("format string") << "%1";
    QTest::newRow("case differs") << "open";
    QTest::newRow("trailing space") << "Cancel ";
}

void tst_Resources::catalogueLeavesOtherTextsAlone()
{
    QFETCH(QString, source);
    QTranslator translator;
    QVERIFY(translator.load(":/translations/main_zh_CN.qm"));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // A text with no entry comes back unchanged; near matches, such as a different case or a
    // trailing space, are not translated either.
    QCOMPARE(QCoreApplication::translate("MainWindow", source.toUtf8().constData()), source);
    QCoreApplication::removeTranslator(&translator);
}

void tst_Resources::translationsDirectoryHoldsOneFileAndQt5()
{
    QDir dir(":/translations/");
    // Exactly one catalogue file and one subdirectory at the top level.
    QCOMPARE(dir.entryList(QDir::Files), QStringList{"main_zh_CN.qm"});
    QCOMPARE(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"qt5"});
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    // What the language set-up finds with its filter in this directory.
    QCOMPARE(dir.entryList({"*_zh_CN.qm"}, QDir::Files), QStringList{"main_zh_CN.qm"});
}

void tst_Resources::qtCataloguesArePresentAndLoad()
{
    QDir dir(":/translations/qt5/");
    QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    entries.sort();
    // qtCatalogues is kept sorted, so the sorted listing must equal it.
    QCOMPARE(entries, qtCatalogues);

    for (const QString &name : qtCatalogues) {
        QTranslator translator;
        QVERIFY2(translator.load(dir.filePath(name)), qPrintable(name));
        // A catalogue that loads but holds no messages fails here.
        QVERIFY2(!translator.isEmpty(), qPrintable(name));
        QCOMPARE(translator.language(), QString("zh_CN"));
    }

    // Qt's own buttons, as the message boxes show them.
    QTranslator base;
    QVERIFY(base.load(dir.filePath("qtbase_zh_CN.qm")));
    // The QPlatformTheme context holds the standard button texts of Qt's dialogs.
    QVERIFY(!base.translate("QPlatformTheme", "Cancel").isEmpty());
}

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(tst_Resources)
#include "tst_resources.moc"
