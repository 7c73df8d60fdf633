// The parameter model: the widget lists, their edit connections and the parameter files.

#include "ui/mainwindow.h"

#include "ui/combobox.h"
#include "ui/doublespinbox.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

#include <cmath>

namespace {
const QString ParamFileSuffix = QStringLiteral("qmvr");

struct FileStamp
{
    qint64 size;
    QDateTime modified;
};

// QSettings keeps every file it has parsed in a process-wide cache and parses it again only
// when its size or time stamp has changed; the second time it reports no error. Files that
// could not be parsed are remembered by the same stamp, so that opening one again fails again.
// A file that could not be opened is not cached: QSettings tries it afresh every time.
QHash<QString, FileStamp> &unparsableFiles()
{
    static QHash<QString, FileStamp> files;
    return files;
}

// Files written by earlier builds in a locale with a decimal comma hold "2,5". Texts such as
// "nan" or "inf" are no parameter value.
double storedNumber(const QVariant &stored)
{
    QString text = stored.toString();
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok)
        value = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// With a point in every locale, so that the file reads the same everywhere.
QString storedText(const DoubleSpinBox *box)
{
    return QString::number(box->value(), 'f', box->decimals());
}

// Appends the widget under the list's prefix and its position, so entry i is ParamRow i.
template<typename Widget>
void appendRow(QVector<QPair<QString, Widget *>> &list, const char *prefix, Widget *widget)
{
    list.append(
        qMakePair(QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(list.size()), widget));
}

struct SpinBoxSetup
{
    double value;
    int decimals;
    double step;
    double minimum;
    double maximum;
};

void setUpSpinBox(DoubleSpinBox *box, const QString &toolTip, const SpinBoxSetup &setup)
{
    box->setToolTip(toolTip);
    box->setValue(setup.value);
    box->setDecimals(setup.decimals);
    box->setPrefix(QString());
    box->setSuffix(QString());
    box->setSingleStep(setup.step);
    box->setRange(setup.minimum, setup.maximum);
    box->setWrapping(false);
}
} // namespace

void MainWindow::setupParameterWidgets()
{
    // Every finished edit asks for an upload; uploadParameters itself decides whether one
    // may start now.
    const auto onParameterEdited = [this] { uploadParameters(); };

    protList.clear();
    protList.append(qMakePair(QStringLiteral("par_prot"), ui->comboBoxProt));
    for (const auto &entry : std::as_const(protList)) {
        // Connected before the items exist: the first item moves the index from -1 to 0.
        connect(entry.second, &QComboBox::currentIndexChanged, this, onParameterEdited);
        entry.second->addItem(tr("R47 Gimbal"));
        entry.second->addItem(tr("PWM Gimbal"));
        entry.second->addItem(tr("PPM Module"));
        entry.second->setCurrentIndex(0);
    }

    revsList.clear();
    for (QCheckBox *box : {ui->checkBoxRevsRoll, ui->checkBoxRevsPtch, ui->checkBoxRevsHead,
                           ui->checkBoxRevsMode, ui->checkBoxRevsSens})
        appendRow(revsList, "par_revs", box);
    for (const auto &entry : std::as_const(revsList)) {
        connect(entry.second, &QAbstractButton::toggled, this, onParameterEdited);
        entry.second->setToolTip(tr("Reverse"));
        entry.second->setTristate(false);
        entry.second->setCheckState(Qt::Unchecked);
    }

    chanList.clear();
    for (ComboBox *box : {ui->comboBoxChanRoll, ui->comboBoxChanPtch, ui->comboBoxChanHead,
                          ui->comboBoxChanMode, ui->comboBoxChanSens})
        appendRow(chanList, "par_chan", box);
    for (const auto &entry : std::as_const(chanList)) {
        connect(entry.second, &QComboBox::currentIndexChanged, this, onParameterEdited);
        entry.second->setToolTip(tr("Channel"));
        for (int n = 1; n <= 8; ++n)
            entry.second->addItem(QString::asprintf("CH%d", n));
        entry.second->setCurrentIndex(0);
    }

    scalList.clear();
    for (DoubleSpinBox *box :
         {ui->doubleSpinBoxScalRoll, ui->doubleSpinBoxScalPtch, ui->doubleSpinBoxScalHead,
          ui->doubleSpinBoxScalMode, ui->doubleSpinBoxScalSens})
        appendRow(scalList, "par_scal", box);
    for (const auto &entry : std::as_const(scalList)) {
        connect(entry.second, &DoubleSpinBox::inputFinished, this, onParameterEdited);
        setUpSpinBox(entry.second, tr("Scale"), {1.0, 1, 0.1, 1.0, 10.0});
    }

    zeroList.clear();
    for (DoubleSpinBox *box :
         {ui->doubleSpinBoxZeroRoll, ui->doubleSpinBoxZeroPtch, ui->doubleSpinBoxZeroHead,
          ui->doubleSpinBoxZeroMode, ui->doubleSpinBoxZeroSens})
        appendRow(zeroList, "par_zero", box);
    for (const auto &entry : std::as_const(zeroList)) {
        connect(entry.second, &DoubleSpinBox::inputFinished, this, onParameterEdited);
        setUpSpinBox(entry.second, tr("Zero"), {0.0, 0, 5.0, -150.0, 150.0});
    }

    // onOpenParamClicked and onSaveParamClicked.
    const auto onParameterFile = [this](QFileDialog::AcceptMode acceptMode,
                                        QFileDialog::FileMode fileMode,
                                        bool (MainWindow::*apply)(const QString &),
                                        const char *doneText, const char *failedText) {
        const QString path = getFilePath(acceptMode, fileMode, lastParamFile, ParamFileSuffix);
        if (path.isEmpty())
            return;
        const bool done = (this->*apply)(path);
        lastParamFile = QFileInfo(path).fileName();
        showMessage(tr(done ? doneText : failedText), done ? 0 : 1);
    };
    connect(ui->pushButtonOpenParam, &QAbstractButton::clicked, this, [onParameterFile] {
        onParameterFile(QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                        &MainWindow::loadParameterFile, QT_TR_NOOP("Parameter Opened Successful"),
                        QT_TR_NOOP("Parameter Open Failed"));
    });
    connect(ui->pushButtonSaveParam, &QAbstractButton::clicked, this, [onParameterFile] {
        onParameterFile(QFileDialog::AcceptSave, QFileDialog::AnyFile,
                        &MainWindow::saveParameterFile, QT_TR_NOOP("Parameter Saved Successful"),
                        QT_TR_NOOP("Parameter Save Failed"));
    });
}

bool MainWindow::loadParameterFile(const QString &path)
{
    // Defaults for a file that could not be read would wipe the user's parameters and upload
    // them to the device.
    const QFileInfo info(path);
    const FileStamp stamp{info.size(), info.lastModified()};
    QHash<QString, FileStamp> &unparsable = unparsableFiles();
    const auto known = unparsable.constFind(info.absoluteFilePath());
    if (known != unparsable.constEnd() && known->size == stamp.size &&
        known->modified == stamp.modified)
        return false;

    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        if (file.status() == QSettings::FormatError)
            unparsable.insert(info.absoluteFilePath(), stamp);
        return false;
    }
    unparsable.remove(info.absoluteFilePath());

    // The defaults are texts, so they convert exactly like a stored value.
    for (const auto &entry : std::as_const(protList))
        entry.second->setCurrentIndex(file.value(entry.first, QStringLiteral("0")).toInt());
    for (const auto &entry : std::as_const(revsList))
        entry.second->setCheckState(file.value(entry.first, QStringLiteral("0")).toInt() != 0
                                        ? Qt::Checked
                                        : Qt::Unchecked);
    for (const auto &entry : std::as_const(chanList))
        entry.second->setCurrentIndex(file.value(entry.first, QStringLiteral("0")).toInt());
    for (const auto &entry : std::as_const(scalList))
        entry.second->setValue(storedNumber(file.value(entry.first, QStringLiteral("1.0"))));
    for (const auto &entry : std::as_const(zeroList))
        entry.second->setValue(storedNumber(file.value(entry.first, QStringLiteral("0.0"))));
    return true;
}

bool MainWindow::saveParameterFile(const QString &path)
{
    QSettings file(path, QSettings::IniFormat);
    for (const auto &entry : std::as_const(protList))
        file.setValue(entry.first, entry.second->currentIndex());
    for (const auto &entry : std::as_const(revsList))
        file.setValue(entry.first, entry.second->checkState() != Qt::Unchecked ? 1 : 0);
    for (const auto &entry : std::as_const(chanList))
        file.setValue(entry.first, entry.second->currentIndex());
    for (const auto &entry : std::as_const(scalList))
        file.setValue(entry.first, storedText(entry.second));
    for (const auto &entry : std::as_const(zeroList))
        file.setValue(entry.first, storedText(entry.second));
    // Written now rather than on destruction, so that a failed write can be reported.
    file.sync();
    return file.status() == QSettings::NoError;
}

QString MainWindow::getFilePath(QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode,
                                const QString &selectFile, const QString &suffix)
{
    QFileDialog dialog(this, QString(), QString(), QString());
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);
    dialog.setNameFilter(QStringLiteral("*.") + suffix);
    dialog.setDefaultSuffix(suffix);
    dialog.setHistory(QStringList());
    dialog.selectFile(selectFile);
    dialog.setViewMode(QFileDialog::Detail);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
