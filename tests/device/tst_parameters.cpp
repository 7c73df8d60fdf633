// The parameter widgets, their upload requests and the parameter files, driven through the
// shown window as a user drives it: Open Param and Save Param with the real file dialog.

#include "device/frame.h"
#include "ui/combobox.h"
#include "ui/doublespinbox.h"
#include "ui/mainwindow.h"

#include "mainwindowprobe.h"
#include "modaldialogs.h"
#include "temporaryworkingdirectory.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Widget object names end in these, and a suffix's index is the row number N in the par_*_N file
// keys, as setupGivesItemsRangesAndStartValues checks.
const char *const RowSuffixes[] = {"Roll", "Ptch", "Head", "Mode", "Sens"};
// Must equal the number of entries in RowSuffixes.
constexpr int Rows = 5;
// The window's request state is compared with these frame types, read through
// MainWindowProbe::frameType.
constexpr quint8 ParamUploadType = 0x01;
constexpr quint8 LiveDataType = 0x21;
// The spin boxes show their values in the locale a window starts with.
const QLocale PointLocale(QLocale::English, QLocale::UnitedStates);
// A locale with a decimal comma, used to check that the file keeps a point whatever the widgets
// show.
const QLocale CommaLocale(QLocale::German, QLocale::Germany);

// The 21 parameters as the widgets hold them.
struct Params
{
    // Combo box indexes, with -1 for no current item; the defaults equal the start-up values of
    // the window.
    int prot = 0;
    bool revs[Rows] = {};
    int chan[Rows] = {};
    double scal[Rows] = {1.0, 1.0, 1.0, 1.0, 1.0};
    double zero[Rows] = {};
};

// Puts all 21 fields in one string, so a failed comparison prints every value at once; a bool
// prints as 0 or 1.
QString describe(const Params &p)
{
    QStringList revs, chan, scal, zero;
    for (int i = 0; i < Rows; ++i) {
        revs << QString::number(p.revs[i]);
        chan << QString::number(p.chan[i]);
        scal << QString::number(p.scal[i]);
        zero << QString::number(p.zero[i]);
    }
    return QStringLiteral("prot %1; revs %2; chan %3; scal %4; zero %5")
        .arg(p.prot)
        .arg(revs.join(','), chan.join(','), scal.join(','), zero.join(','));
}

// Not the start-up values in any field, so that a reset to them shows.
Params edited()
{
    // Row 1, for instance, gets no reverse, channel index 6, scale 3.5 and zero -55. Across the
    // rows, channels run 7 down to 3, scales 2.5 to 6.5 and zeros -100 to 80, all inside the
    // widget ranges.
    Params p;
    p.prot = 1;
    for (int i = 0; i < Rows; ++i) {
        p.revs[i] = i % 2 == 0;
        p.chan[i] = 7 - i;
        p.scal[i] = 2.5 + i;
        p.zero[i] = -100 + 45 * i;
    }
    return p;
}

QString rowName(const char *prefix, int row)
{
    return QLatin1String(prefix) + QLatin1String(RowSuffixes[row]);
}

// "key=value" lines of a file as written, keyed by key; the section lines keyed by themselves.
QMap<QString, QString> linesOf(const QByteArray &bytes)
{
    QMap<QString, QString> lines;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty())
            continue;
        // Only the first = splits a line, so a value may itself hold =; a repeated key keeps its
        // last value, and lines are not trimmed.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            lines.insert(line, QString());
        else
            lines.insert(line.left(eq), line.mid(eq + 1));
    }
    return lines;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // The marker keeps an unreadable file from matching expected empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The centre of a spin box's up or down button, as the style lays them out.
QPoint spinButtonCentre(QAbstractSpinBox *spin, QStyle::SubControl which)
{
    // The option is filled as the spin box itself would fill it for painting, with both steps
    // enabled, so the style places both buttons. The point is in the spin box's own coordinates,
    // as mouseClick expects.
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.rect = spin->rect();
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame |
                         QStyle::SC_SpinBoxEditField;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    return spin->style()->subControlRect(QStyle::CC_SpinBox, &option, which, spin).center();
}

} // namespace

class tst_Parameters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void setupGivesItemsRangesAndStartValues();
    void everyParameterEditAsksForAnUpload_data();
    void everyParameterEditAsksForAnUpload();
    void spinBoxStepUploadsTypedValueDoesNot_data();
    void spinBoxStepUploadsTypedValueDoesNot();

    void saveWritesTheFileTable_data();
    void saveWritesTheFileTable();
    void saveAddsTheSuffixToABareName();
    void saveOverAFileKeepsItsOtherKeys();
    void saveThenOpenRestoresEveryWidget_data();
    void saveThenOpenRestoresEveryWidget();
    void openAppliesStoredValues_data();
    void openAppliesStoredValues();
    void channelOutOfRangeIsSavedAsMinusOne();
    void dialogIsSetUpForParameterFiles_data();
    void dialogIsSetUpForParameterFiles();
    void dialogPreselectsTheLastFileName_data();
    void dialogPreselectsTheLastFileName();
    void cancelledDialogChangesNothing_data();
    void cancelledDialogChangesNothing();

    void unreadableFileLeavesEveryWidget_data();
    void unreadableFileLeavesEveryWidget();
    void failedSaveIsReported();

    void loadStartsAnUploadOnlyWhenAComboOrCheckBoxChanges_data();
    void loadStartsAnUploadOnlyWhenAComboOrCheckBoxChanges();

private:
    template<typename T> T *widget(const QString &name) const
    {
        // Null when no child has that object name.
        return window->findChild<T *>(name);
    }
    ComboBox *prot() const { return widget<ComboBox>(QStringLiteral("comboBoxProt")); }
    QCheckBox *revs(int row) const { return widget<QCheckBox>(rowName("checkBoxRevs", row)); }
    ComboBox *chan(int row) const { return widget<ComboBox>(rowName("comboBoxChan", row)); }
    DoubleSpinBox *scal(int row) const
    {
        return widget<DoubleSpinBox>(rowName("doubleSpinBoxScal", row));
    }
    DoubleSpinBox *zero(int row) const
    {
        return widget<DoubleSpinBox>(rowName("doubleSpinBoxZero", row));
    }
    QLabel *message() const { return widget<QLabel>(QStringLiteral("labelMsg")); }
    QPushButton *button(const char *name) const { return widget<QPushButton>(QLatin1String(name)); }

    bool showWindow();
    Params shown() const;
    void set(const Params &p);
    // As with a variant-B device connected and idle: controls shown, buttons enabled.
    bool connectIdle();
    bool uploadRequested() const;
    // Clicks Open Param or Save Param and gives the dialog the answers.
    bool clickWithAnswers(const char *buttonName, const QList<ModalAnswers::Answer> &answers);
    bool openFile(const QString &path);
    bool saveFile(const QString &path);

    TemporaryWorkingDirectory dir;
    std::unique_ptr<MainWindow> window;
};

void tst_Parameters::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(keepUserSettingsIn(dir.filePath(QStringLiteral("config"))));
    // As the program's start-up sets it: Qt's own file dialog, which a test can drive.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QLocale::setDefault(PointLocale);
}

void tst_Parameters::init()
{
    QVERIFY(showWindow());
}

void tst_Parameters::cleanup()
{
    window.reset();
    QLocale::setDefault(PointLocale);
}

bool tst_Parameters::showWindow()
{
    window = std::make_unique<MainWindow>();
    window->show();
    // The window must be exposed within 60 seconds.
    if (!QTest::qWaitForWindowExposed(window.get(), 60000))
        return false;
    // Focus, which typing into a spin box needs, goes only to the active window. Without a
    // window manager a request can get lost while the window is still being mapped.
    return QTest::qWaitFor([this] { return window->activateWindow(), window->isActiveWindow(); },
                           60000);
}

Params tst_Parameters::shown() const
{
    Params p;
    p.prot = prot()->currentIndex();
    for (int i = 0; i < Rows; ++i) {
        // Any state but Unchecked counts as reversed.
        p.revs[i] = revs(i)->checkState() != Qt::Unchecked;
        p.chan[i] = chan(i)->currentIndex();
        p.scal[i] = scal(i)->value();
        p.zero[i] = zero(i)->value();
    }
    return p;
}

void tst_Parameters::set(const Params &p)
{
    prot()->setCurrentIndex(p.prot);
    for (int i = 0; i < Rows; ++i) {
        revs(i)->setChecked(p.revs[i]);
        chan(i)->setCurrentIndex(p.chan[i]);
        scal(i)->setValue(p.scal[i]);
        zero(i)->setValue(p.zero[i]);
    }
}

bool tst_Parameters::connectIdle()
{
    // Shows the parameter controls and enables the command buttons. It then sets the live-data
    // frame type so that an upload shows as a change to 0x01.
    window->setParameterUiVisible(true, false);
    window->setCommandButtonsEnabled(true, false);
    MainWindowProbe::setFrameType(*window, LiveDataType);
    QPushButton *upload = button("pushButtonUploadParam");
    return upload->isVisible() && upload->isEnabled() && scal(0)->isVisible();
}

bool tst_Parameters::uploadRequested() const
{
    // Both must hold: the request type switched to 0x01 and Upload Param became disabled.
    return MainWindowProbe::frameType(*window) == ParamUploadType &&
           !button("pushButtonUploadParam")->isEnabled();
}

bool tst_Parameters::clickWithAnswers(const char *buttonName,
                                      const QList<ModalAnswers::Answer> &answers)
{
    // The answers are queued before the click because the dialog's modal loop runs inside
    // mouseClick. The result is true only when each answer was used and no modal widget remains.
    ModalAnswers modal;
    for (const ModalAnswers::Answer &answer : answers)
        modal.then(answer);
    QTest::mouseClick(button(buttonName), Qt::LeftButton);
    return modal.done() && !QApplication::activeModalWidget();
}

bool tst_Parameters::openFile(const QString &path)
{
    return clickWithAnswers("pushButtonOpenParam", {typeFileName(path)});
}

bool tst_Parameters::saveFile(const QString &path)
{
    return clickWithAnswers("pushButtonSaveParam", {typeFileName(path)});
}

void tst_Parameters::setupGivesItemsRangesAndStartValues()
{
    // Each pair is a file key prefix and a widget name prefix; with par_prot they give 21 entries
    // in the order the window lists them.
    const char *const lists[][2] = {{"par_revs", "checkBoxRevs"},
                                    {"par_chan", "comboBoxChan"},
                                    {"par_scal", "doubleSpinBoxScal"},
                                    {"par_zero", "doubleSpinBoxZero"}};
    QStringList expectedEntries{QStringLiteral("par_prot=comboBoxProt")};
    for (const auto &list : lists)
        for (int i = 0; i < Rows; ++i)
            expectedEntries << QStringLiteral("%1_%2=%3")
                                   .arg(QLatin1String(list[0]))
                                   .arg(i)
                                   .arg(rowName(list[1], i));
    QCOMPARE(MainWindowProbe::parameterEntries(*window), expectedEntries);

    QCOMPARE(prot()->count(), 3);
    QCOMPARE(prot()->itemText(0), QStringLiteral("R47 Gimbal"));
    QCOMPARE(prot()->itemText(1), QStringLiteral("PWM Gimbal"));
    QCOMPARE(prot()->itemText(2), QStringLiteral("PPM Module"));
    QCOMPARE(prot()->currentText(), QStringLiteral("R47 Gimbal"));
    QVERIFY(prot()->toolTip().isEmpty());

    for (int i = 0; i < Rows; ++i) {
        QVERIFY(!revs(i)->isTristate());
        QCOMPARE(revs(i)->checkState(), Qt::Unchecked);
        QCOMPARE(revs(i)->toolTip(), QStringLiteral("Reverse"));

        QCOMPARE(chan(i)->count(), 8);
        for (int n = 0; n < 8; ++n)
            QCOMPARE(chan(i)->itemText(n), QStringLiteral("CH%1").arg(n + 1));
        QCOMPARE(chan(i)->currentIndex(), 0);
        QCOMPARE(chan(i)->toolTip(), QStringLiteral("Channel"));

        // Scales show one decimal and step by 0.1 from 1 to 10; zeros are whole numbers stepping
        // by 5 from -150 to 150.
        QCOMPARE(scal(i)->value(), 1.0);
        QCOMPARE(scal(i)->decimals(), 1);
        QCOMPARE(scal(i)->singleStep(), 0.1);
        QCOMPARE(scal(i)->minimum(), 1.0);
        QCOMPARE(scal(i)->maximum(), 10.0);
        QVERIFY(!scal(i)->wrapping());
        QVERIFY(scal(i)->prefix().isEmpty() && scal(i)->suffix().isEmpty());
        QCOMPARE(scal(i)->text(), QStringLiteral("1.0"));
        QCOMPARE(scal(i)->toolTip(), QStringLiteral("Scale"));

        QCOMPARE(zero(i)->value(), 0.0);
        QCOMPARE(zero(i)->decimals(), 0);
        QCOMPARE(zero(i)->singleStep(), 5.0);
        QCOMPARE(zero(i)->minimum(), -150.0);
        QCOMPARE(zero(i)->maximum(), 150.0);
        QVERIFY(!zero(i)->wrapping());
        QVERIFY(zero(i)->prefix().isEmpty() && zero(i)->suffix().isEmpty());
        QCOMPARE(zero(i)->text(), QStringLiteral("0"));
        QCOMPARE(zero(i)->toolTip(), QStringLiteral("Zero"));
    }

    // Filling the combo boxes moved their indexes while the window was not yet shown.
    QCOMPARE(MainWindowProbe::frameType(*window), quint8(0));
    QVERIFY(message()->text() != QStringLiteral("Uploading Parameters ..."));
}

void tst_Parameters::everyParameterEditAsksForAnUpload_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("comboBoxProt") << "comboBoxProt";
    // 1 + 4 × 5 gives 21 rows, one for each parameter widget, each named after its widget.
    for (const char *prefix :
         {"checkBoxRevs", "comboBoxChan", "doubleSpinBoxScal", "doubleSpinBoxZero"})
        for (int i = 0; i < Rows; ++i)
            QTest::newRow(qPrintable(rowName(prefix, i))) << rowName(prefix, i);
}

// A pick from a list, a click on a check box and a step of a spin box, for each of the 21.
void tst_Parameters::everyParameterEditAsksForAnUpload()
{
    QFETCH(QString, name);
    QVERIFY(connectIdle());
    QVERIFY(!uploadRequested());

    QWidget *target = widget<QWidget>(name);
    QVERIFY(target);
    // Each branch edits the widget as a user would: choosing item 2 from the opened list, clicking
    // the check box at its centre, or clicking the spin box's up button.
    if (auto *combo = qobject_cast<ComboBox *>(target)) {
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        // The list ignores a release that comes within a double-click time of its opening.
        const QPoint item = list->visualRect(list->model()->index(2, 0)).center();
        // QTRY_VERIFY repeats the click until the list closes, which outlasts that double-click
        // interval.
        QTRY_VERIFY(
            (QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item), !list->isVisible()));
        QCOMPARE(combo->currentIndex(), 2);
    } else if (auto *box = qobject_cast<QCheckBox *>(target)) {
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QVERIFY(box->isChecked());
    } else {
        auto *spin = qobject_cast<DoubleSpinBox *>(target);
        QVERIFY(spin);
        const double before = spin->value();
        QTest::mouseClick(spin, Qt::LeftButton, {}, spinButtonCentre(spin, QStyle::SC_SpinBoxUp));
        // One click raises the value by one step: a zero goes from 0 to 5, a scale from 1.0 to
        // 1.1.
        QCOMPARE(spin->value(), before + spin->singleStep());
    }

    QVERIFY(uploadRequested());
    QCOMPARE(message()->text(), QStringLiteral("Uploading Parameters ..."));
}

void tst_Parameters::spinBoxStepUploadsTypedValueDoesNot_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("upload");
    QTest::newRow("down arrow button") << "down button" << -5.0 << true;
    QTest::newRow("up key") << "up key" << 5.0 << true;
    QTest::newRow("wheel") << "wheel" << 5.0 << true;
    QTest::newRow("typed, then Return") << "type return" << 35.0 << true;
    QTest::newRow("typed, then a click elsewhere") << "type leave" << 35.0 << false;
}

void tst_Parameters::spinBoxStepUploadsTypedValueDoesNot()
{
    QFETCH(QString, gesture);
    QFETCH(double, value);
    QFETCH(bool, upload);
    QVERIFY(connectIdle());
    // The Head zero starts at 0 and steps by 5, so a step down gives -5 and a step up gives 5,
    // while the typed value is 35.
    DoubleSpinBox *spin = zero(int(ParamRow::Head));
    // A second widget to click, so that the zero spin box loses focus.
    DoubleSpinBox *other = scal(int(ParamRow::Roll));

    if (gesture == "down button") {
        QTest::mouseClick(spin, Qt::LeftButton, {}, spinButtonCentre(spin, QStyle::SC_SpinBoxDown));
    } else if (gesture == "up key") {
        // The click gives the spin box focus, which the key press needs.
        QTest::mouseClick(spin, Qt::LeftButton, {}, spin->rect().center());
        QTest::keyClick(spin, Qt::Key_Up);
    } else if (gesture == "wheel") {
        const QPoint centre = spin->rect().center();
        // An angle delta of 120 is one wheel notch, which steps the value once.
        QWheelEvent wheel(centre, spin->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(spin, &wheel);
    } else {
        QTest::mouseClick(spin, Qt::LeftButton, {}, spin->rect().center());
        QTRY_VERIFY(spin->hasFocus());
        // Ctrl+A selects the shown 0 so the typed digits replace it.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QStringLiteral("35"));
        if (gesture == "type return") {
            QTest::keyClick(spin, Qt::Key_Return);
        } else {
            QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
            // On leaving, the typed 35 still becomes the value, but no upload is expected.
            QTRY_VERIFY(!spin->hasFocus());
        }
    }

    QCOMPARE(spin->value(), value);
    QCOMPARE(uploadRequested(), upload);
    // Without an upload, the request stays at the live-data type that connectIdle set.
    QCOMPARE(MainWindowProbe::frameType(*window), upload ? ParamUploadType : LiveDataType);
}

void tst_Parameters::saveWritesTheFileTable_data()
{
    QTest::addColumn<bool>("example");
    QTest::addColumn<QStringList>("expected");

    // Scales are written with one decimal and zeros as whole numbers, as in par_scal_N=1.0 and
    // par_zero_N=0.
    QStringList startUp{"par_prot=0"};
    for (int i = 0; i < Rows; ++i)
        startUp << QStringLiteral("par_revs_%1=0").arg(i) << QStringLiteral("par_chan_%1=0").arg(i)
                << QStringLiteral("par_scal_%1=1.0").arg(i)
                << QStringLiteral("par_zero_%1=0").arg(i);
    QTest::newRow("right after start-up") << false << startUp;

    // Row 0 carries the example edits; rows 1 to 4 keep their start-up values.
    QStringList example{"par_prot=1", "par_revs_0=1", "par_chan_0=2", "par_scal_0=2.5",
                        "par_zero_0=-20"};
    for (int i = 1; i < Rows; ++i)
        example << QStringLiteral("par_revs_%1=0").arg(i) << QStringLiteral("par_chan_%1=0").arg(i)
                << QStringLiteral("par_scal_%1=1.0").arg(i)
                << QStringLiteral("par_zero_%1=0").arg(i);
    QTest::newRow("PWM Gimbal, ROLL reversed on CH3, 2.5, -20") << true << example;
}

void tst_Parameters::saveWritesTheFileTable()
{
    QFETCH(bool, example);
    QFETCH(QStringList, expected);

    if (example) {
        prot()->setCurrentIndex(1);
        revs(0)->setChecked(true);
        chan(0)->setCurrentIndex(2);
        scal(0)->setValue(2.5);
        zero(0)->setValue(-20.0);
    }
    const QString path = dir.filePath(QStringLiteral("table-%1.qmvr").arg(example));
    QVERIFY(saveFile(path));
    QCOMPARE(message()->text(), QStringLiteral("Parameter Saved Successful"));
    // "1" is the state the message takes on failure, as the failure tests check.
    QVERIFY(message()->property("state").toString() != QStringLiteral("1"));

    const QByteArray bytes = readBytes(path);
    // The section line comes first; the rest are sorted on both sides, so only the set of lines is
    // compared, not their order.
    QVERIFY2(bytes.startsWith("[General]\n"), bytes.constData());
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeFirst();
    lines.sort();
    expected.sort();
    QCOMPARE(lines, expected);
}

void tst_Parameters::saveAddsTheSuffixToABareName()
{
    // The dialog's default suffix turns the bare name into bare.qmvr.
    QVERIFY(saveFile(dir.filePath(QStringLiteral("bare"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("bare.qmvr"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bare"))));
    // 22 lines: the section line and the 21 keys.
    QCOMPARE(linesOf(readBytes(dir.filePath(QStringLiteral("bare.qmvr")))).size(), 22);
    // Only the file name is kept, without its directory.
    QCOMPARE(MainWindowProbe::lastParamFile(*window), QStringLiteral("bare.qmvr"));
}

void tst_Parameters::saveOverAFileKeepsItsOtherKeys()
{
    const QString path = dir.filePath(QStringLiteral("shared.qmvr"));
    // The file holds a key and a section of its own, plus two parameter values that the save must
    // replace.
    QVERIFY(writeBytes(path, "[General]\npar_prot=2\npar_scal_3=9.9\nnote=keep me\n"
                             "[Device]\nserial=4711\n"));
    chan(1)->setCurrentIndex(5);

    // The dialog asks before it replaces an existing file.
    QVERIFY(clickWithAnswers("pushButtonSaveParam",
                             {typeFileName(path), pressMessageBoxButton(QMessageBox::Yes)}));
    QCOMPARE(message()->text(), QStringLiteral("Parameter Saved Successful"));

    const QMap<QString, QString> lines = linesOf(readBytes(path));
    QCOMPARE(lines.value("note"), QStringLiteral("keep me"));
    QVERIFY(lines.contains("[Device]"));
    QCOMPARE(lines.value("serial"), QStringLiteral("4711"));
    // The widgets' start-up values replace what the file held: protocol 2 becomes 0 and scale 9.9
    // becomes 1.0.
    QCOMPARE(lines.value("par_prot"), QStringLiteral("0"));
    QCOMPARE(lines.value("par_scal_3"), QStringLiteral("1.0"));
    QCOMPARE(lines.value("par_chan_1"), QStringLiteral("5"));
    QCOMPARE(lines.size(), 2 + 21 + 2); // two sections, 21 keys, two keys of the file's own
}

void tst_Parameters::saveThenOpenRestoresEveryWidget_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shownScale");
    QTest::newRow("decimal point") << PointLocale << QStringLiteral("3.5");
    QTest::newRow("decimal comma") << CommaLocale << QStringLiteral("3,5");
}

void tst_Parameters::saveThenOpenRestoresEveryWidget()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, shownScale);
    // A new window is needed because the spin boxes take the locale that a window starts with.
    if (locale != PointLocale) {
        window.reset();
        QLocale::setDefault(locale);
        QVERIFY(showWindow());
    }
    const Params values = edited();
    set(values);
    // Row 1's scale 3.5 is shown with the locale's decimal separator.
    QCOMPARE(scal(1)->text(), shownScale);
    const QString path = dir.filePath(QStringLiteral("roundtrip-%1.qmvr").arg(locale.name()));
    QVERIFY(saveFile(path));
    // What every reader understands, whatever the locale.
    const QMap<QString, QString> lines = linesOf(readBytes(path));
    // The file holds 3.5 and -55 with a point even when the window shows 3,5.
    QCOMPARE(lines.value("par_scal_1"), QStringLiteral("3.5"));
    QCOMPARE(lines.value("par_zero_1"), QStringLiteral("-55"));

    set(Params());
    // Reset to start-up values and confirmed, so the open below must bring back every edited
    // value.
    QCOMPARE(describe(shown()), describe(Params()));
    QVERIFY(openFile(path));
    QCOMPARE(describe(shown()), describe(values));
    QCOMPARE(message()->text(), QStringLiteral("Parameter Opened Successful"));
    QVERIFY(message()->property("state").toString() != QStringLiteral("1"));
}

void tst_Parameters::openAppliesStoredValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    Params defaults;
    Params ppm;
    ppm.prot = 2;
    // openAppliesStoredValues sets edited() first. Keys absent from the file must therefore take
    // start-up values rather than keep those.
    QTest::newRow("only par_prot 2: rows reset")
        << QByteArray("[General]\npar_prot=2\n") << describe(ppm);
    QTest::newRow("none of the keys") << QByteArray("[General]\nother=1\n") << describe(defaults);
    QTest::newRow("empty file") << QByteArray() << describe(defaults);

    Params p = defaults;
    p.chan[1] = -1;
    // A stored index of 9 names none of the eight items, so the combo box is left with no current
    // item.
    QTest::newRow("par_chan_1 9: no current item")
        << QByteArray("[General]\npar_chan_1=9\n") << describe(p);
    p = defaults;
    p.revs[3] = true;
    // Any nonzero number reads as checked.
    QTest::newRow("par_revs_3 -1: checked")
        << QByteArray("[General]\npar_revs_3=-1\n") << describe(p);
    p = defaults;
    p.scal[0] = 10.0;
    // Out-of-range values are clamped: 25 to the maximum 10.0, and -400 in the next row to -150.
    QTest::newRow("par_scal_0 25: clamped")
        << QByteArray("[General]\npar_scal_0=25\n") << describe(p);
    p = defaults;
    p.zero[2] = -150.0;
    QTest::newRow("par_zero_2 -400: clamped")
        << QByteArray("[General]\npar_zero_2=-400\n") << describe(p);
    p = defaults;
    p.scal[4] = 2.6;
    p.zero[4] = 13.0;
    // Values are rounded to the widget's decimals: 2.56 becomes 2.6 and 12.6 becomes 13.
    QTest::newRow("rounded to the decimals")
        << QByteArray("[General]\npar_scal_4=2.56\npar_zero_4=12.6\n") << describe(p);
    p = defaults;
    p.prot = 1;
    // A channel text that is not an integer leaves CH1 at index 0, while the protocol key in the
    // same file still applies.
    QTest::newRow("par_chan_0 2.0: no integer, CH1")
        << QByteArray("[General]\npar_prot=1\npar_chan_0=2.0\n") << describe(p);
    // A scale that is not a number takes the minimum 1.0, and "yes" leaves the box unchecked.
    QTest::newRow("par_scal_0 not a number: the minimum")
        << QByteArray("[General]\npar_scal_0=abc\npar_revs_0=yes\n") << describe(defaults);
    // Qt reads these texts as numbers; they are none a widget can hold.
    QTest::newRow("nan: no number")
        << QByteArray("[General]\npar_scal_0=nan\npar_zero_0=nan\n") << describe(defaults);
    QTest::newRow("inf and -inf: no number")
        << QByteArray("[General]\npar_scal_1=inf\npar_zero_1=-inf\npar_scal_2=+INF\n"
                      "par_zero_2=Inf\n")
        << describe(defaults);
    p = defaults;
    p.scal[3] = 7.5;
    p.zero[3] = -35.0;
    // Quoted values with a decimal comma are read as decimals: 7,5 and -35,0.
    QTest::newRow("decimal commas, as written in a comma locale")
        << QByteArray("[General]\npar_scal_3=\"7,5\"\npar_zero_3=\"-35,0\"\n") << describe(p);
    p = defaults;
    p.prot = 1;
    p.revs[0] = true;
    p.chan[0] = 2;
    p.scal[0] = 2.5;
    p.zero[0] = -20.0;
    QTest::newRow("the example") << QByteArray("[General]\npar_prot=1\npar_revs_0=1\n"
                                               "par_chan_0=2\npar_scal_0=2.5\npar_zero_0=-20\n")
                                 << describe(p);
}

void tst_Parameters::openAppliesStoredValues()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    set(edited());
    // The widgets start from edited(), so any field the open fails to set shows in the comparison;
    // the data tag gives each row its own file.
    const QString path = dir.filePath(QStringLiteral("open-%1.qmvr").arg(QTest::currentDataTag()));
    QVERIFY(writeBytes(path, content));
    QVERIFY(openFile(path));
    QCOMPARE(describe(shown()), expected);
    QCOMPARE(message()->text(), QStringLiteral("Parameter Opened Successful"));
    QVERIFY(QFile::remove(path));
}

void tst_Parameters::channelOutOfRangeIsSavedAsMinusOne()
{
    const QString in = dir.filePath(QStringLiteral("nine.qmvr"));
    QVERIFY(writeBytes(in, "[General]\npar_chan_1=9\n"));
    QVERIFY(openFile(in));
    // Index -1 comes with an empty text.
    QCOMPARE(chan(1)->currentIndex(), -1);
    QVERIFY(chan(1)->currentText().isEmpty());

    const QString out = dir.filePath(QStringLiteral("minus.qmvr"));
    QVERIFY(saveFile(out));
    // With no current item, the window saves the channel as -1.
    QCOMPARE(linesOf(readBytes(out)).value("par_chan_1"), QStringLiteral("-1"));
}

void tst_Parameters::dialogIsSetUpForParameterFiles_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<int>("acceptMode");
    QTest::addColumn<int>("fileMode");
    QTest::newRow("Open Param") << QByteArray("pushButtonOpenParam") << int(QFileDialog::AcceptOpen)
                                << int(QFileDialog::ExistingFile);
    QTest::newRow("Save Param") << QByteArray("pushButtonSaveParam") << int(QFileDialog::AcceptSave)
                                << int(QFileDialog::AnyFile);
}

void tst_Parameters::dialogIsSetUpForParameterFiles()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(int, acceptMode);
    QFETCH(int, fileMode);

    bool inspected = false;
    // Runs while the dialog is open; inspected shows the check was reached before the cancel.
    const auto inspect = [&](QFileDialog *dialog) {
        inspected = true;
        QCOMPARE(dialog->parentWidget(), window.get());
        QCOMPARE(int(dialog->acceptMode()), acceptMode);
        QCOMPARE(int(dialog->fileMode()), fileMode);
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("*.qmvr")});
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("qmvr"));
        QCOMPARE(dialog->viewMode(), QFileDialog::Detail);
        // Qt adds the title and system menu hints that every such window gets.
        const Qt::WindowFlags flags = dialog->windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        // Minimise, maximise and close buttons are asked for; the context help button is not.
        QVERIFY(flags.testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    };
    QVERIFY(clickWithAnswers(buttonName.constData(),
                             {cancelFileDialog(DialogCancel::CancelButton, inspect)}));
    QVERIFY(inspected);
}

void tst_Parameters::dialogPreselectsTheLastFileName_data()
{
    QTest::addColumn<bool>("firstSaves");
    QTest::addColumn<QByteArray>("nextButton");
    QTest::newRow("open, then Open Param") << false << QByteArray("pushButtonOpenParam");
    QTest::newRow("open, then Save Param") << false << QByteArray("pushButtonSaveParam");
    QTest::newRow("save, then Open Param") << true << QByteArray("pushButtonOpenParam");
    QTest::newRow("save, then Save Param") << true << QByteArray("pushButtonSaveParam");
}

void tst_Parameters::dialogPreselectsTheLastFileName()
{
    QFETCH(bool, firstSaves);
    QFETCH(QByteArray, nextButton);

    QString preselected = QStringLiteral("<not shown>");
    // fileNameEdit is the line edit of Qt's own file dialog, which AA_DontUseNativeDialogs
    // selects.
    const auto record = [&preselected](QFileDialog *dialog) {
        preselected = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
    };
    QVERIFY(clickWithAnswers(nextButton.constData(),
                             {cancelFileDialog(DialogCancel::CancelButton, record)}));
    // Before any file is opened or saved, the name field starts empty.
    QCOMPARE(preselected, QString());

    // A file in a directory of its own: the name alone is kept, not the path.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const QString path = dir.filePath(QStringLiteral("sub/last.qmvr"));
    QVERIFY(writeBytes(path, "[General]\npar_prot=1\n"));
    // The file already exists, so a save needs Yes to the replace question.
    if (firstSaves)
        QVERIFY(clickWithAnswers("pushButtonSaveParam",
                                 {typeFileName(path), pressMessageBoxButton(QMessageBox::Yes)}));
    else
        QVERIFY(openFile(path));
    QCOMPARE(MainWindowProbe::lastParamFile(*window), QStringLiteral("last.qmvr"));

    preselected = QStringLiteral("<not shown>");
    QVERIFY(clickWithAnswers(nextButton.constData(),
                             {cancelFileDialog(DialogCancel::CancelButton, record)}));
    // Either button then preselects the last name, whichever action set it.
    QCOMPARE(preselected, QStringLiteral("last.qmvr"));
    QVERIFY(QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively());
}

void tst_Parameters::cancelledDialogChangesNothing_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<int>("how");
    QTest::newRow("Open Param, Cancel")
        << QByteArray("pushButtonOpenParam") << int(DialogCancel::CancelButton);
    QTest::newRow("Open Param, Escape")
        << QByteArray("pushButtonOpenParam") << int(DialogCancel::EscapeKey);
    QTest::newRow("Open Param, closed")
        << QByteArray("pushButtonOpenParam") << int(DialogCancel::CloseWindow);
    QTest::newRow("Save Param, Cancel")
        << QByteArray("pushButtonSaveParam") << int(DialogCancel::CancelButton);
    QTest::newRow("Save Param, Escape")
        << QByteArray("pushButtonSaveParam") << int(DialogCancel::EscapeKey);
    QTest::newRow("Save Param, closed")
        << QByteArray("pushButtonSaveParam") << int(DialogCancel::CloseWindow);
}

void tst_Parameters::cancelledDialogChangesNothing()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(int, how);

    const QString path = dir.filePath(QStringLiteral("kept.qmvr"));
    // Saving first makes kept.qmvr the last file and gives bytes to compare afterwards.
    QVERIFY(saveFile(path));
    set(edited());
    QVERIFY(connectIdle());
    // A marker message that any report from an open or save would replace.
    window->showMessage(QStringLiteral("before"), 0);
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
    const QByteArray bytesBefore = readBytes(path);

    // The name typed and then abandoned must not be used.
    const auto typeSomething = [this](QFileDialog *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")),
                         dir.filePath(QStringLiteral("abandoned")));
    };
    QVERIFY(clickWithAnswers(buttonName.constData(),
                             {cancelFileDialog(DialogCancel(how), typeSomething)}));

    // After the cancel, the widgets, message, last file name, directory listing and file bytes are
    // all as before, and no upload has started.
    QCOMPARE(describe(shown()), describe(edited()));
    QCOMPARE(message()->text(), QStringLiteral("before"));
    QCOMPARE(MainWindowProbe::lastParamFile(*window), QStringLiteral("kept.qmvr"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), filesBefore);
    QCOMPARE(readBytes(path), bytesBefore);
    QVERIFY(!uploadRequested());
    QVERIFY(QFile::remove(path));
}

void tst_Parameters::unreadableFileLeavesEveryWidget_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("unterminated section line") << QByteArray("[General\npar_prot=2\n");
    QTest::newRow("unterminated section after keys")
        << QByteArray("[General]\npar_chan_0=4\n[Other\npar_prot=2\n");
}

// Opened twice: QSettings reports a parse error only the first time it reads a file.
void tst_Parameters::unreadableFileLeavesEveryWidget()
{
    QFETCH(QByteArray, content);
    const Params values = edited();
    set(values);
    QVERIFY(connectIdle());

    const QString path =
        dir.filePath(QStringLiteral("broken-%1.qmvr").arg(QTest::currentDataTag()));
    QVERIFY(writeBytes(path, content));
    // Each attempt resets the message, so the second failure must be reported anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        window->showMessage(QStringLiteral("before"), 0);
        QVERIFY(openFile(path));
        QCOMPARE(describe(shown()), describe(values));
        QCOMPARE(message()->text(), QStringLiteral("Parameter Open Failed"));
        // State "1" marks the message as a failure.
        QCOMPARE(message()->property("state").toString(), QStringLiteral("1"));
        QVERIFY(!uploadRequested());
        QCOMPARE(readBytes(path), content);
        // The direct call fails too, not only the path through the dialog.
        QVERIFY(!window->loadParameterFile(path));
    }
    QCOMPARE(describe(shown()), describe(values));

    // Mended on disk, the same file opens.
    QVERIFY(writeBytes(path, "[General]\npar_prot=2\n"));
    // Once valid, the file opens with protocol 2. The scale is back at its start-up 1.0, since the
    // file has no par_scal_0.
    QVERIFY(window->loadParameterFile(path));
    QCOMPARE(prot()->currentIndex(), 2);
    QCOMPARE(scal(0)->value(), 1.0);

    // A directory cannot be read as a file either.
    set(values);
    // The widgets keep the edited values.
    QVERIFY(!window->loadParameterFile(dir.path()));
    QCOMPARE(describe(shown()), describe(values));
    QVERIFY(QFile::remove(path));
}

void tst_Parameters::failedSaveIsReported()
{
    // Root ignores permission bits, but nothing can be created below a regular file.
    const QString blocker = dir.filePath(QStringLiteral("file.txt"));
    QVERIFY(writeBytes(blocker, "not a directory\n"));
    const QString path = blocker + QStringLiteral("/params.qmvr");

    window->showMessage(QStringLiteral("before"), 0);
    // Opening that path for writing fails, so Save Param must report the failure.
    QVERIFY(saveFile(path));
    QCOMPARE(message()->text(), QStringLiteral("Parameter Save Failed"));
    QCOMPARE(message()->property("state").toString(), QStringLiteral("1"));
    // The file in the way is left unchanged, and nothing appears at the path.
    QCOMPARE(readBytes(blocker), QByteArray("not a directory\n"));
    QVERIFY(!QFileInfo::exists(path));

    // The direct save fails the same way, yet succeeds for a path in the test directory.
    QVERIFY(!window->saveParameterFile(path));
    QVERIFY(window->saveParameterFile(dir.filePath(QStringLiteral("fine.qmvr"))));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("fine.qmvr"))));
    QVERIFY(QFile::remove(blocker));
}

void tst_Parameters::loadStartsAnUploadOnlyWhenAComboOrCheckBoxChanges_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("upload");
    // Combo box and check box changes ask for an upload; spin box changes alone, or no change at
    // all, do not.
    QTest::newRow("protocol changes") << QByteArray("par_prot=2\n") << true;
    QTest::newRow("a channel changes") << QByteArray("par_chan_4=6\n") << true;
    QTest::newRow("a reverse flag changes") << QByteArray("par_revs_2=1\n") << true;
    QTest::newRow("only spin boxes change")
        << QByteArray("par_scal_0=5.5\npar_zero_3=-75\n") << false;
    QTest::newRow("nothing changes") << QByteArray() << false;
}

void tst_Parameters::loadStartsAnUploadOnlyWhenAComboOrCheckBoxChanges()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, upload);
    QVERIFY(connectIdle());

    // Every other widget keeps its start-up value.
    const QByteArray content = "[General]\n" + extra;
    const QString path =
        dir.filePath(QStringLiteral("upload-%1.qmvr").arg(QTest::currentDataTag()));
    QVERIFY(writeBytes(path, content));
    QVERIFY(openFile(path));

    // The request type shows whether the open asked for an upload.
    QCOMPARE(uploadRequested(), upload);
    QCOMPARE(MainWindowProbe::frameType(*window), upload ? ParamUploadType : LiveDataType);
    // The handler's text replaces the upload text.
    QCOMPARE(message()->text(), QStringLiteral("Parameter Opened Successful"));
    if (!upload && !extra.isEmpty()) {
        // The spin box values are applied even though they ask for no upload.
        QCOMPARE(scal(0)->value(), 5.5);
        QCOMPARE(zero(3)->value(), -75.0);
    }
    QVERIFY(QFile::remove(path));
}

QTEST_MAIN(tst_Parameters)
#include "tst_parameters.moc"
