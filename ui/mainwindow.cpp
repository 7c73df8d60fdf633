/*
 * Builds and sets up the program's main window: the constructor creates the form and the settings
 * file first, then runs the setup steps in a fixed order, some of them defined in other source
 * files. The stored language decides at start-up which translators are installed, and changing the
 * language box stores the other language and restarts the program in a new process. The style
 * sheet is read from the resources and applied to the whole application.
 */
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QTranslator>

namespace {
// The path is relative, so the file is looked up in the working directory.
const QString SettingsFile = QStringLiteral("./Setting.ini");
const QString LanguageKey = QStringLiteral("LAN");
const QString ChineseItem = QStringLiteral("简体中文");
const QString EnglishItem = QStringLiteral("English");

bool isChinese(const QString &lan)
{
    // Only "CN", in any letter case, counts as Chinese; a missing or any other value means
    // English.
    return QString::compare(lan, QStringLiteral("CN"), Qt::CaseInsensitive) == 0;
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , settings(nullptr)
    , iap(nullptr)
    , commandCode(0)
    , frameType(0)
    , serial(nullptr)
{
    ui->setupUi(this);
    // Created before setupLanguage, which reads and writes it.
    settings = new QSettings(SettingsFile, QSettings::IniFormat, this);
    setWindowTitle(QCoreApplication::applicationName());

    setParameterUiVisible(false, true);
    setCommandButtonsEnabled(false, true);
    scheduleStartupResize();
    loadStyleSheet();
    setupLanguage();
    initStatusWidgets();
    // Runs after setupLanguage, so tr() here already sees the installed translators.
    setupToolTips();
    setupParameterWidgets();
    setupModelView();
    setupChart();
    setupFirmwareUpgrade();
    setupSerialPort();
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::scheduleStartupResize()
{
    if (windowState() != Qt::WindowNoState)
        return;
    // The form opens at its design size; shrink to what the layout needs once it is shown.
    QTimer::singleShot(100, Qt::PreciseTimer, this, [this] { resize(QSize(0, 0)); });
}

void MainWindow::loadStyleSheet()
{
    QFile file(QStringLiteral(":/stylesheets/main.qss"));
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        // The text ends at the first NUL byte: "a{}\0xy" keeps only "a{}".
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        QString text = QString::fromUtf8(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        qApp->setStyleSheet(text);
        file.close();
    }
    // Runs even when the file cannot be opened, so the window is repolished either way.
    style()->unpolish(this);
    style()->polish(this);
}

void MainWindow::setupLanguage()
{
    // Stops the box from emitting signals while it is refilled and its index is set, until this
    // function returns.
    const QSignalBlocker blocker(ui->comboBoxLang);
    ui->comboBoxLang->clear();
    ui->comboBoxLang->addItem(ChineseItem);
    ui->comboBoxLang->addItem(EnglishItem);

    const QString lan = settings->value(LanguageKey, QString()).toString();
    if (!isChinese(lan)) {
        // Writes "EN" for any non-Chinese value, including a missing one.
        settings->setValue(LanguageKey, QStringLiteral("EN"));
        const int i = ui->comboBoxLang->findText(EnglishItem);
        if (i >= 0)
            ui->comboBoxLang->setCurrentIndex(i);
    } else {
        const QStringList dirs = {QStringLiteral(":/translations/"),
                                  QStringLiteral(":/translations/qt5/")};
        for (const QString &d : dirs) {
            const QFileInfoList entries =
                QDir(d).entryInfoList({QStringLiteral("*_zh_CN.qm")}, QDir::Files, QDir::NoSort);
            for (const QFileInfo &entry : entries) {
                auto *translator = new QTranslator(this);
                if (translator->load(entry.absoluteFilePath())) {
                    QCoreApplication::installTranslator(translator);
                    // Called after each translator is installed, so every file that loads is
                    // applied to the form's texts.
                    ui->retranslateUi(this);
                } else {
                    delete translator;
                }
            }
        }
        const int i = ui->comboBoxLang->findText(ChineseItem);
        if (i >= 0)
            ui->comboBoxLang->setCurrentIndex(i);
    }

    connect(ui->comboBoxLang, &QComboBox::currentIndexChanged, this, [this](int) {
        // onLanguageChanged: toggles the stored value whatever was chosen, then restarts.
        const QString current = settings->value(LanguageKey, QString()).toString();
        settings->setValue(LanguageKey,
                           isChinese(current) ? QStringLiteral("EN") : QStringLiteral("CN"));
        // Written to the file before the new process starts, so that process reads the changed
        // value.
        settings->sync();
        QApplication::closeAllWindows();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
    });
}

void MainWindow::setupToolTips()
{
    ui->labelGbcMode->setToolTip(tr("MODE"));
    ui->labelGbcSens->setToolTip(tr("SENS"));
    ui->labelImuTemp->setToolTip(tr("TEMP"));
    ui->labelBatVolt->setToolTip(tr("VOLT"));
}
