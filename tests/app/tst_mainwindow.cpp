/*
 * Tests the main window's language handling, its first size and its title against the settings
 * file Setting.ini in a temporary directory. Each test starts with no settings file.
 * languageAtStart checks which language a stored LAN value selects and that starting rewrites only
 * values it does not accept. The language-change test lets the window restart the program. When
 * main finds the probe variable set, it runs that restarted copy, which writes a JSON report of
 * its argument count, working directory, language and process id instead of running the tests; the
 * test reads that report and waits for the process to end.
 */
#include "ui/combobox.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "temporaryworkingdirectory.h"

#include <memory>

// Set in the environment of a restarted instance: it reports how it came up and exits.
static const char ProbeVariable[] = "HEADTRACKER_TEST_RESTART_REPORT";

// Pairs a form text with the Chinese it must show once the catalogue is active.
struct Texts
{
    const char *source;
    const char *chinese;
};

// Form texts that a catalogue translates, and fixed ones that stay as they are.
static const Texts TranslatedTexts[] = {
    {"Open Param", "打开参数"},   {"ROLL", "滚转"}, {"YAW", "指向"}, {"Upgrade", "升级"},
    {"Ahrs Gzero", "姿态角归零"},
};

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void languageAtStart_data();
    void languageAtStart();
    void windowShowsFormSizeThenShrinks();
    void titleIsExecutableName();
    void languageChangeStoresTogglesAndRestarts_data();
    void languageChangeStoresTogglesAndRestarts();

private:
    void writeLanguage(const QVariant &value);
    QString storedLanguage() const;

    // The restarted instance is expected to report this directory as its working directory.
    TemporaryWorkingDirectory dir;
};

void tst_MainWindow::initTestCase()
{
    QVERIFY(dir.isValid());
}

void tst_MainWindow::init()
{
    // Removed so that each test starts with no stored language unless it writes one.
    QFile::remove(dir.filePath("Setting.ini"));
}

void tst_MainWindow::cleanup()
{
    // Cleared after each test, since any process started later from this one would inherit it and
    // only report.
    qunsetenv(ProbeVariable);
}

void tst_MainWindow::writeLanguage(const QVariant &value)
{
    // An invalid value stands for the row without a settings file, so nothing is written.
    if (!value.isValid())
        return;
    QSettings s(dir.filePath("Setting.ini"), QSettings::IniFormat);
    s.setValue("LAN", value);
    // sync puts the value on disk before the window reads the file.
    s.sync();
}

QString tst_MainWindow::storedLanguage() const
{
    QSettings s(dir.filePath("Setting.ini"), QSettings::IniFormat);
    // The default tells an absent key apart from an empty stored value.
    return s.value("LAN", QStringLiteral("<missing>")).toString();
}

void tst_MainWindow::languageAtStart_data()
{
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("stored");
    // Any case of CN selects Chinese and is kept as written; any other value selects English and
    // is stored as EN, e.g. ZH or an empty value becomes EN.
    QTest::newRow("no settings file") << QVariant() << false << "EN";
    QTest::newRow("CN") << QVariant("CN") << true << "CN";
    QTest::newRow("cn kept as written") << QVariant("cn") << true << "cn";
    QTest::newRow("Cn kept as written") << QVariant("Cn") << true << "Cn";
    QTest::newRow("ZH rewritten") << QVariant("ZH") << false << "EN";
    QTest::newRow("empty rewritten") << QVariant("") << false << "EN";
    QTest::newRow("EN") << QVariant("EN") << false << "EN";
}

void tst_MainWindow::languageAtStart()
{
    QFETCH(QVariant, initial);
    QFETCH(bool, chinese);
    QFETCH(QString, stored);
    writeLanguage(initial);

    {
        // Scoped, so the check after the block reads the file once the window is destroyed.
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *lang = window.findChild<ComboBox *>("comboBoxLang");
        QVERIFY(lang);
        QCOMPARE(lang->count(), 2);
        QCOMPARE(lang->itemText(0), QStringLiteral("简体中文"));
        QCOMPARE(lang->itemText(1), QStringLiteral("English"));
        // Index 0 is the Chinese entry and 1 the English one.
        QCOMPARE(lang->currentIndex(), chinese ? 0 : 1);

        // Each text must appear on some button or label in the selected language.
        for (const Texts &t : TranslatedTexts) {
            const QString expected = QString::fromUtf8(chinese ? t.chinese : t.source);
            bool found = false;
            for (auto *button : window.findChildren<QPushButton *>())
                found = found || button->text() == expected;
            for (auto *label : window.findChildren<QLabel *>())
                found = found || label->text() == expected;
            QVERIFY2(found, t.source);
        }
        // label_4 shows ANGL in both languages.
        QCOMPARE(window.findChild<QLabel *>("label_4")->text(), QStringLiteral("ANGL"));

        const struct
        {
            const char *label, *source, *chinese;
        } tips[] = {{"labelGbcMode", "MODE", "模式"},
                    {"labelGbcSens", "SENS", "灵敏度"},
                    {"labelImuTemp", "TEMP", "温度"},
                    {"labelBatVolt", "VOLT", "电压"}};
        // The tooltips of these status labels follow the language as well.
        for (const auto &tip : tips)
            QCOMPARE(window.findChild<QLabel *>(tip.label)->toolTip(),
                     QString::fromUtf8(chinese ? tip.chinese : tip.source));

        // Filling and selecting the language box at start must not have restarted anything. A
        // restart stores the other language and closes the windows at once, not later.
        QCOMPARE(storedLanguage(), stored);
        QVERIFY(window.isVisible());
    }
    // Destroying the window must not change the stored language either.
    QCOMPARE(storedLanguage(), stored);
}

void tst_MainWindow::windowShowsFormSizeThenShrinks()
{
    MainWindow window;
    window.show();
    // Right after show the window has the form's 827 by 549 size. Within five seconds it shrinks
    // to its minimum size, which must be smaller in at least one dimension.
    QCOMPARE(window.size(), QSize(827, 549));
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), window.minimumSize(), 5000);
    QVERIFY(window.width() < 827 || window.height() < 549);
}

void tst_MainWindow::titleIsExecutableName()
{
    MainWindow window;
    // The title is the program's name, here the test binary's.
    QCOMPARE(window.windowTitle(), QStringLiteral("tst_mainwindow"));
    QCOMPARE(window.windowTitle(), QCoreApplication::applicationName());
}

void tst_MainWindow::languageChangeStoresTogglesAndRestarts_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("newLanguage");
    // Choosing the other entry stores its code, and the restarted instance must come up with that
    // language selected.
    QTest::newRow("English to Chinese") << "EN" << 0 << "CN"
                                        << "简体中文";
    QTest::newRow("Chinese to English") << "CN" << 1 << "EN"
                                        << "English";
}

void tst_MainWindow::languageChangeStoresTogglesAndRestarts()
{
    QFETCH(QString, initial);
    QFETCH(int, choice);
    QFETCH(QString, stored);
    QFETCH(QString, newLanguage);
    writeLanguage(initial);
    const QString report = dir.filePath("restart-report.json");
    QFile::remove(report);

    auto window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // The restarted instance is this test binary (the application's own file); the variable
    // makes it report instead of running the tests.
    qputenv(ProbeVariable, report.toLocal8Bit());
    // The restart happens inside this call: once it returns, the window is already hidden and the
    // new language stored.
    window->findChild<ComboBox *>("comboBoxLang")->setCurrentIndex(choice);
    QVERIFY(!window->isVisible());
    QCOMPARE(storedLanguage(), stored);

    // The report is written through QSaveFile, so once the file exists it is complete.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report), 30000);
    QFile f(report);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
    // The restarted instance gets no arguments and runs in the test directory.
    QCOMPARE(r.value("arguments").toInt(), 0);
    QCOMPARE(QDir(r.value("cwd").toString()).canonicalPath(), QDir(dir.path()).canonicalPath());
    QCOMPARE(r.value("language").toString(), newLanguage);

    // Wait for the restarted instance to be gone (reaped or a zombie of another parent).
    const QString stat = QStringLiteral("/proc/%1/stat").arg(r.value("pid").toInt());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile s(stat);
            // A missing stat file means the process no longer exists.
            if (!s.open(QIODevice::ReadOnly))
                return true;
            const QByteArray line = s.readAll();
            // The command name in parentheses may contain spaces, so the state is read two
            // characters after the last ')': in "123 (tst main) Z 1", close is 13 and the
            // character at 15 is Z.
            const int close = line.lastIndexOf(')');
            return close > 0 && line.mid(close + 2, 1) == "Z";
        }(),
        30000);
    // The window is destroyed only after the restarted instance has gone.
    window.reset();
}

// Runs in place of the tests in a restarted instance. It builds a window so that Setting.ini is
// read as at a real start, then writes what it found to the file the variable names. It returns 1
// when that file cannot be written or committed.
static int reportAsRestartedInstance(int argc, char **argv)
{
    QApplication app(argc, argv);
    MainWindow window;
    QJsonObject r;
    // argc - 1 counts the arguments after the program name.
    r.insert("arguments", argc - 1);
    r.insert("cwd", QDir::currentPath());
    r.insert("language", window.findChild<ComboBox *>("comboBoxLang")->currentText());
    r.insert("pid", int(QCoreApplication::applicationPid()));
    QSaveFile out(QString::fromLocal8Bit(qgetenv(ProbeVariable)));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QJsonDocument(r).toJson());
    return out.commit() ? 0 : 1;
}

int main(int argc, char **argv)
{
    // Checked before any QApplication exists, so a restarted instance never runs the test
    // functions.
    if (qEnvironmentVariableIsSet(ProbeVariable))
        return reportAsRestartedInstance(argc, argv);
    QApplication app(argc, argv);
    tst_MainWindow test;
    // Lets QFINDTESTDATA resolve paths relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
