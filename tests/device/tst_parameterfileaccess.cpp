// Parameter files whose permissions change between two opens. Root reads every file whatever
// its permission bits, so as root the tests run in a forked child that has dropped to the
// unprivileged user nobody before anything of Qt is set up; the parent reports its result.

#include "ui/combobox.h"
#include "ui/doublespinbox.h"
#include "ui/mainwindow.h"

#include "modaldialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Used as both the user id and the group id, in chown and in dropToNobody.
constexpr uid_t Nobody = 65534;

// True only when the file opened and every byte was written; Truncate drops any earlier content.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class tst_ParameterFileAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unreadableFileOpensOnceReadable();
    void unparsableFileFailsWhateverItsPermissions();

private:
    ComboBox *prot() const { return window->findChild<ComboBox *>(QStringLiteral("comboBoxProt")); }
    DoubleSpinBox *scal0() const
    {
        return window->findChild<DoubleSpinBox *>(QStringLiteral("doubleSpinBoxScalRoll"));
    }
    QString message() const
    {
        return window->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
    }
    // Open Param, with the file's path typed into the dialog.
    bool open(const QString &path);

    QString path;
    std::unique_ptr<MainWindow> window;
};

void tst_ParameterFileAccess::initTestCase()
{
    // Root can read a file with mode 0, so this guard stops a run as root; main then runs the
    // tests in a child as Nobody instead.
    QVERIFY2(::geteuid() != 0, "permission bits are no test for root");
    QVERIFY(keepUserSettingsIn(QDir::current().filePath(QStringLiteral("config"))));
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The working directory is the temporary home that runTests changed into, so the file and the
    // settings stay inside it.
    path = QDir::current().filePath(QStringLiteral("params.qmvr"));
}

void tst_ParameterFileAccess::init()
{
    // Each test gets a fresh window, so the widgets begin at their start-up values.
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
    QTRY_VERIFY_WITH_TIMEOUT((window->activateWindow(), window->isActiveWindow()), 60000);
}

void tst_ParameterFileAccess::cleanup()
{
    // The window is destroyed first, then the file is removed, so the next test writes a new one.
    window.reset();
    QFile::remove(path);
}

bool tst_ParameterFileAccess::open(const QString &path)
{
    // The answer is queued before the click because the dialog runs modally inside mouseClick; the
    // open counts only if the answer was used and no modal widget is left.
    ModalAnswers modal;
    modal.then(typeFileName(path));
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("pushButtonOpenParam")),
                      Qt::LeftButton);
    return modal.done() && !QApplication::activeModalWidget();
}

void tst_ParameterFileAccess::unreadableFileOpensOnceReadable()
{
    QVERIFY(writeBytes(path, "[General]\npar_prot=2\npar_scal_0=2.5\n"));
    QVERIFY(setMode(path, 0));
    QFile probe(path);
    // The probe confirms that mode 0 shuts this process out before the window is asked to open the
    // file.
    QVERIFY2(!probe.open(QIODevice::ReadOnly), "the file is readable without permission");

    // Both attempts fail and leave the protocol at its start index 0.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(open(path));
        QCOMPARE(message(), QStringLiteral("Parameter Open Failed"));
        QCOMPARE(prot()->currentIndex(), 0);
    }

    // chmod changes neither the size nor the time stamp of the file.
    QVERIFY(setMode(path, 0600));
    // Only the permission differs from the failed attempts, so the window must read the file again
    // to get protocol 2 and scale 2.5.
    QVERIFY(open(path));
    QCOMPARE(message(), QStringLiteral("Parameter Opened Successful"));
    QCOMPARE(prot()->currentIndex(), 2);
    QCOMPARE(scal0()->value(), 2.5);
}

void tst_ParameterFileAccess::unparsableFileFailsWhateverItsPermissions()
{
    // The section line has no closing bracket, so the file fails to parse whether or not it can be
    // read.
    QVERIFY(writeBytes(path, "[General\npar_prot=2\n"));
    for (const mode_t mode : {mode_t(0600), mode_t(0), mode_t(0600)}) {
        QVERIFY(setMode(path, mode));
        QVERIFY(open(path));
        QCOMPARE(message(), QStringLiteral("Parameter Open Failed"));
        QCOMPARE(prot()->currentIndex(), 0);
    }

    // Rewritten with a closed section line, the same path opens.
    QVERIFY(writeBytes(path, "[General]\npar_prot=2\n"));
    QVERIFY(open(path));
    QCOMPARE(message(), QStringLiteral("Parameter Opened Successful"));
    QCOMPARE(prot()->currentIndex(), 2);
}

namespace {

// In the child, before Qt: a user that permission bits apply to, in a home of its own.
bool dropToNobody()
{
    // Supplementary groups go first and the group before the user, because once the user id is
    // Nobody the process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
        return false;
    // A change of user makes the process undumpable, which would keep LeakSanitizer from
    // examining it at exit.
    return ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

int runTests(int argc, char *argv[], const char *home)
{
    // The environment is set before QApplication exists so that Qt reads it: the offscreen
    // platform needs no display, and HOME and XDG_RUNTIME_DIR point into the temporary directory.
    if (::chdir(home) != 0)
        return EXIT_FAILURE;
    ::setenv("HOME", home, 1);
    ::setenv("XDG_RUNTIME_DIR", home, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    QApplication app(argc, argv);
    tst_ParameterFileAccess test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    // mkdtemp replaces the Xs in place, so the template must be a writable array.
    char home[] = "/tmp/tst_parameterfileaccess-XXXXXX";
    if (!::mkdtemp(home)) {
        std::perror("mkdtemp");
        return EXIT_FAILURE;
    }
    int result = EXIT_FAILURE;
    // Without root the tests run in this process. As root, the temporary home is first handed to
    // Nobody so that the child can write there.
    if (::geteuid() != 0) {
        result = runTests(argc, argv, home);
    } else if (::chown(home, Nobody, Nobody) != 0) {
        std::perror("chown");
    } else {
        // Buffered output is flushed first so the child does not print it a second time.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // _exit ends the child without running exit handlers; on success std::exit passes on
            // the test result.
            if (!dropToNobody()) {
                std::fprintf(stderr, "FAIL!  : cannot run as user %u: %s\n", unsigned(Nobody),
                             std::strerror(errno));
                ::_exit(EXIT_FAILURE);
            }
            std::exit(runTests(argc, argv, home));
        }
        // A child that ends by a signal, or that waitpid does not return, leaves result at
        // EXIT_FAILURE.
        int status = 0;
        if (child < 0)
            std::perror("fork");
        else if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
            result = WEXITSTATUS(status);
        else
            std::fprintf(stderr, "FAIL!  : the test process did not exit normally\n");
    }
    // The directory is removed only after the tests, and any child, have finished.
    QDir(QString::fromLocal8Bit(home)).removeRecursively();
    return result;
}

#include "tst_parameterfileaccess.moc"
